// Move selector: stage sequences, scoring and the serving rules of each stage.
#include "search/move_selector.h"

#include "movegen/movegen.h"
#include "position/position.h"
#include "search/history.h"
#include "search/transposition_table.h"

namespace {

// The capture scoring runs from two places (a stage's entry and captures prepared ahead)
// and stays inline in both: a call of its own would cost more than the copy.
#if defined(__GNUC__)
#define SELECTOR_INLINE __attribute__((always_inline)) inline
#else
#define SELECTOR_INLINE inline
#endif

// Each sequence starts with the table-move stage, which is skipped when no table move was
// accepted.
constexpr SelectorStage MAIN_STAGES[] = {
    STAGE_TABLE_MOVE,  STAGE_GOOD_CAPTURES,   STAGE_KILLERS, STAGE_QUIETS_SORTED,
    STAGE_QUIETS_REST, STAGE_LOSING_CAPTURES, STAGE_END};
constexpr SelectorStage EVASION_STAGES[] = {STAGE_TABLE_MOVE, STAGE_EVASIONS, STAGE_END};
constexpr SelectorStage QS_CHECK_STAGES[] = {STAGE_TABLE_MOVE, STAGE_QS_CAPTURES, STAGE_QS_CHECKS,
                                             STAGE_END};
constexpr SelectorStage QS_STAGES[] = {STAGE_TABLE_MOVE, STAGE_QS_CAPTURES, STAGE_END};
constexpr SelectorStage RECAPTURE_STAGES[] = {STAGE_TABLE_MOVE, STAGE_QS_RECAPTURES, STAGE_END};
constexpr SelectorStage PROBCUT_STAGES[] = {STAGE_TABLE_MOVE, STAGE_PROBCUT_CAPTURES, STAGE_END};

// Captures that lose a pawn are still tried early where the node is far below beta and
// shallow.
constexpr Value LOSING_CAPTURE_ALLOWANCE = PAWN_VALUE_MG;
constexpr Depth LOSING_CAPTURE_DEPTH = 5;
// Quiet moves with non-positive history are sorted only from this depth on.
constexpr Depth SORT_ALL_QUIETS_DEPTH = 6;
// Evasion scores: safe captures above every quiet evasion, losing moves below all.
constexpr int EVASION_CAPTURE_BONUS = 2000;

// Moves the highest-scored move of [first, last) to first (the first of equal maxima).
Move take_best(ScoredMove* first, ScoredMove* last) {
  ScoredMove* best = first;
  for (ScoredMove* it = first + 1; it < last; ++it)
    if (it->score > best->score) best = it;
  const ScoredMove chosen = *best;
  *best = *first;
  *first = chosen;
  return chosen.move;
}

// Stable insertion sort, highest score first.
void sort_moves(ScoredMove* first, ScoredMove* last) {
  for (ScoredMove* p = first + 1; p < last; ++p) {
    const ScoredMove m = *p;
    ScoredMove* q = p;
    for (; q != first && (q - 1)->score < m.score; --q) *q = *(q - 1);
    *q = m;
  }
}

// Two-ended partition: moves with a positive score first; returns the partition point.
ScoredMove* partition_positive(ScoredMove* first, ScoredMove* last) {
  while (true) {
    while (first < last && first->score > 0) ++first;
    while (first < last && (last - 1)->score <= 0) --last;
    if (first >= last) return first;
    const ScoredMove t = *first;
    *first = *(last - 1);
    *(last - 1) = t;
    ++first;
    --last;
  }
}

}  // namespace

MoveSelector::MoveSelector(const Position& pos, Move table_move, Depth depth,
                           const HistoryTable& history, const Move killers[2], Value eval,
                           Value beta)
    : pos_(pos), history_(history), depth_(depth) {
  killers_[0].move = killers_[1].move = NO_MOVE;
  if (pos.in_check()) {
    stage_cursor_ = EVASION_STAGES;
  } else {
    stage_cursor_ = MAIN_STAGES;
    killers_[0].move = killers[0];
    killers_[1].move = killers[1];
    if (eval < beta - LOSING_CAPTURE_ALLOWANCE && depth <= LOSING_CAPTURE_DEPTH)
      capture_threshold_ = -LOSING_CAPTURE_ALLOWANCE;
    else if (eval > beta)
      capture_threshold_ = beta - eval;
  }
  table_move_ = table_move != NO_MOVE && pos.is_plausible(table_move) ? table_move : NO_MOVE;
  if (table_move_ == NO_MOVE) ++stage_cursor_;
  current_ = last_ = moves_;
  last_quiet_ = first_losing_capture_ = moves_ + MOVE_LIST_SIZE;
}

MoveSelector::MoveSelector(const Position& pos, Move table_move, Depth depth,
                           const HistoryTable& history, Square recapture_square)
    : pos_(pos), history_(history), depth_(depth) {
  killers_[0].move = killers_[1].move = NO_MOVE;
  if (pos.in_check()) {
    stage_cursor_ = EVASION_STAGES;
  } else if (depth >= QUIESCE_WITH_CHECKS) {
    stage_cursor_ = QS_CHECK_STAGES;
  } else if (depth > QUIESCE_RECAPTURES) {
    stage_cursor_ = QS_STAGES;
    if (!pos.is_capture_or_promotion(table_move)) table_move = NO_MOVE;
  } else {
    stage_cursor_ = RECAPTURE_STAGES;
    recapture_square_ = recapture_square;
    table_move = NO_MOVE;
  }
  table_move_ = table_move != NO_MOVE && pos.is_plausible(table_move) ? table_move : NO_MOVE;
  if (table_move_ == NO_MOVE) ++stage_cursor_;
  current_ = last_ = moves_;
  last_quiet_ = first_losing_capture_ = moves_ + MOVE_LIST_SIZE;
}

MoveSelector::MoveSelector(const Position& pos, Move table_move, const HistoryTable& history,
                           PieceType captured)
    : pos_(pos), history_(history), depth_(0) {
  killers_[0].move = killers_[1].move = NO_MOVE;
  stage_cursor_ = PROBCUT_STAGES;
  capture_threshold_ = MgPieceValue[captured];
  // Plausibility comes first: the exchange of a move that does not fit the board is
  // meaningless.
  table_move_ = table_move != NO_MOVE && pos.is_plausible(table_move) &&
                        pos.is_capture(table_move) &&
                        pos.static_exchange(table_move) > capture_threshold_
                    ? table_move
                    : NO_MOVE;
  if (table_move_ == NO_MOVE) ++stage_cursor_;
  current_ = last_ = moves_;
  last_quiet_ = first_losing_capture_ = moves_ + MOVE_LIST_SIZE;
}

SELECTOR_INLINE void MoveSelector::score_captures() {
  // Most valuable victim first, then least valuable attacker; a promotion adds the value of
  // the new piece.
  // Each capture's child table entry starts loading now: the captures are few, and most of
  // them are searched, so the later ones find their entries in the cache.
  for (ScoredMove* it = current_; it < last_; ++it) {
    const Move m = it->move;
    Transpositions.prefetch(pos_.key_after(m));
    it->score = MgPieceValue[pos_.piece_on(to_square(m))] - type_of(pos_.moved_piece(m));
    if (kind_of(m) == PROMOTION) it->score += MgPieceValue[promotion_type(m)];
  }
}

// A short list (evasions, quiet checks) asks for all its children when it is generated,
// the quiet stages for their first few: most of these moves are searched, and the earlier
// a load starts, the less of it is waited for.
void MoveSelector::prefetch_children(const ScoredMove* end) const {
  for (const ScoredMove* it = current_; it < end; ++it)
    Transpositions.prefetch(pos_.key_after(it->move));
}

void MoveSelector::score_quiets() {
  for (ScoredMove* it = current_; it < last_; ++it)
    it->score = history_.value(pos_.moved_piece(it->move), to_square(it->move));
}

void MoveSelector::score_evasions() {
  for (ScoredMove* it = current_; it < last_; ++it) {
    const Move m = it->move;
    const Value see = pos_.static_exchange_sign(m);
    if (see < 0)
      it->score = see - EVASION_CAPTURE_BONUS;
    else if (pos_.is_capture(m))
      it->score = MgPieceValue[pos_.piece_on(to_square(m))] - type_of(pos_.moved_piece(m)) +
                  EVASION_CAPTURE_BONUS;
    else
      it->score = history_.value(pos_.moved_piece(m), to_square(m));
  }
}

void MoveSelector::prepare_captures() {
  // Called before the first move is asked for: the table-move stage, if there is one, only
  // counts through the buffer, so the captures may already be written there.
  const SelectorStage* next = stage_cursor_;
  if (*next == STAGE_TABLE_MOVE) ++next;
  if (*next != STAGE_QS_CAPTURES || prepared_end_ != nullptr) return;
  current_ = moves_;
  last_ = generate_moves(pos_, GEN_CAPTURES, moves_);
  score_captures();
  prepared_end_ = last_;
  current_ = last_ = moves_;
}

void MoveSelector::enter_next_stage() {
  phase_ = *stage_cursor_++;
  switch (phase_) {
    case STAGE_TABLE_MOVE:
    case STAGE_END:
      current_ = moves_;
      last_ = moves_ + 1;
      return;
    case STAGE_GOOD_CAPTURES:
      // The killers come next: their child entries load while the captures are tried.
      for (const ScoredMove& k : killers_)
        if (k.move != NO_MOVE && pos_.moved_piece(k.move) != NO_PIECE)
          Transpositions.prefetch(pos_.key_after(k.move));
      [[fallthrough]];
    case STAGE_PROBCUT_CAPTURES:
    case STAGE_QS_CAPTURES:
      current_ = moves_;
      if (prepared_end_ != nullptr) {  // quiescence captures prepared ahead
        last_ = prepared_end_;
        return;
      }
      last_ = generate_moves(pos_, GEN_CAPTURES, moves_);
      score_captures();
      return;
    case STAGE_QS_RECAPTURES:
      current_ = moves_;
      last_ = generate_moves(pos_, GEN_CAPTURES, moves_);
      return;
    case STAGE_KILLERS:
      current_ = killers_;
      last_ = killers_ + 2;
      return;
    case STAGE_QUIETS_SORTED:
      current_ = moves_;
      last_quiet_ = generate_moves(pos_, GEN_QUIETS, moves_);
      last_ = last_quiet_;
      score_quiets();
      last_ = partition_positive(current_, last_);
      sort_moves(current_, last_);
      prefetch_quiets_first();
      return;
    case STAGE_QUIETS_REST:
      // current_ stands at the partition point left by the sorted stage.
      last_ = last_quiet_;
      if (depth_ >= SORT_ALL_QUIETS_DEPTH) sort_moves(current_, last_);
      prefetch_quiets_first();
      return;
    case STAGE_LOSING_CAPTURES:
      current_ = first_losing_capture_;
      last_ = moves_ + MOVE_LIST_SIZE;
      return;
    case STAGE_EVASIONS:
      current_ = moves_;
      last_ = generate_moves(pos_, GEN_EVASIONS, moves_);
      prefetch_children(last_);
      if (last_ - current_ > 1) score_evasions();
      return;
    case STAGE_QS_CHECKS:
      current_ = moves_;
      last_ = generate_moves(pos_, GEN_QUIET_CHECKS, moves_);
      prefetch_children(last_);
      return;
  }
}

Move MoveSelector::pick_next_staged() {
  while (true) {
    while (current_ == last_) enter_next_stage();

    switch (phase_) {
      case STAGE_TABLE_MOVE:
        ++current_;
        return table_move_;

      case STAGE_GOOD_CAPTURES: {
        const Move m = take_best(current_++, last_);
        if (m == table_move_) break;
        const Value see = pos_.static_exchange_sign(m);
        if (see >= capture_threshold_) return m;
        // Deferred to the losing captures, which grow downward from the end of the buffer.
        --first_losing_capture_;
        first_losing_capture_->move = m;
        first_losing_capture_->score = see;
        break;
      }

      case STAGE_PROBCUT_CAPTURES: {
        const Move m = take_best(current_++, last_);
        if (m != table_move_ && pos_.static_exchange(m) > capture_threshold_) return m;
        break;
      }

      case STAGE_KILLERS: {
        // Killers are quiet moves (the search never records a capture or a promotion, but a
        // killer of another position may look like one here). A killer that is not served
        // is forgotten, so that the quiet stages serve it in its turn if it is theirs.
        ScoredMove& k = *current_++;
        const Move m = k.move;
        if (m != NO_MOVE && m != table_move_ && (&k == killers_ || m != killers_[0].move) &&
            pos_.is_plausible(m) && !pos_.is_capture_or_promotion(m))
          return m;
        k.move = NO_MOVE;
        break;
      }

      case STAGE_QUIETS_SORTED:
      case STAGE_QUIETS_REST: {
        const Move m = (current_++)->move;
        prefetch_quiet_ahead();
        if (m != table_move_ && m != killers_[0].move && m != killers_[1].move) return m;
        break;
      }

      case STAGE_LOSING_CAPTURES:
        return take_best(current_++, last_);

      case STAGE_EVASIONS:
      case STAGE_QS_CAPTURES: {
        const Move m = take_best(current_++, last_);
        if (m != table_move_) return m;
        break;
      }

      case STAGE_QS_RECAPTURES: {
        const Move m = (current_++)->move;
        if (to_square(m) == recapture_square_) return m;
        break;
      }

      case STAGE_QS_CHECKS: {
        const Move m = (current_++)->move;
        if (m != table_move_) return m;
        break;
      }

      case STAGE_END:
        return NO_MOVE;
    }
  }
}
