// Move selector: hands a node its moves one at a time, best guesses first, generating them
// lazily in stages so that an early cut-off never pays for the moves it did not need.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "position/position.h"
#include "search/transposition_table.h"

struct HistoryTable;

enum SelectorStage : uint8_t {
  STAGE_TABLE_MOVE,        // the transposition-table move
  STAGE_GOOD_CAPTURES,     // captures and queen promotions that pass the exchange threshold
  STAGE_PROBCUT_CAPTURES,  // captures whose exchange value beats the threshold
  STAGE_KILLERS,
  STAGE_QUIETS_SORTED,    // quiet moves with positive history, best first
  STAGE_QUIETS_REST,      // the other quiet moves
  STAGE_LOSING_CAPTURES,  // captures deferred by the good-capture stage
  STAGE_EVASIONS,
  STAGE_QS_CAPTURES,
  STAGE_QS_RECAPTURES,  // captures onto the square of the last move
  STAGE_QS_CHECKS,      // quiet checking moves
  STAGE_END
};

// Quiescence depths (half-plies, at or below zero).
constexpr Depth QUIESCE_WITH_CHECKS = -2;  // from here up quiet checks are searched
constexpr Depth QUIESCE_CAPTURES = -4;     // table depth of nodes without quiet checks
constexpr Depth QUIESCE_RECAPTURES = -10;  // from here down only recaptures are searched

// A selector lives on the stack of one node (or is shared, under the split point's lock,
// by the threads working at that node). It returns pseudo-legal moves: the caller tests
// legality before making one. Each move of the node's kind is served exactly once, and
// once exhausted the selector keeps answering NO_MOVE. No heap allocation.
class MoveSelector {
 public:
  // Main search: all moves, or the evasions when in check. killers are the node's two
  // killer moves; eval is its static evaluation; beta decides which captures count as
  // good (principal-variation and root nodes pass -VALUE_INFINITE).
  MoveSelector(const Position& pos, Move table_move, Depth depth, const HistoryTable& history,
               const Move killers[2], Value eval, Value beta);
  // Quiescence search: captures, quiet checks near the horizon, only recaptures onto
  // recapture_square far below it, or the evasions when in check.
  MoveSelector(const Position& pos, Move table_move, Depth depth, const HistoryTable& history,
               Square recapture_square);
  // ProbCut: the captures that win more than the last move captured.
  MoveSelector(const Position& pos, Move table_move, const HistoryTable& history,
               PieceType captured);

  MoveSelector(const MoveSelector&) = delete;
  MoveSelector& operator=(const MoveSelector&) = delete;

  // The next move, or NO_MOVE once every stage is exhausted. Quiet moves are most of what
  // a selector serves, so the plain case of the quiet stages is answered here without a
  // call.
  Move pick_next() {
    if ((phase_ == STAGE_QUIETS_SORTED || phase_ == STAGE_QUIETS_REST) && current_ != last_) {
      const Move m = current_->move;
      if (m != table_move_ && m != killers_[0].move && m != killers_[1].move) {
        ++current_;
        prefetch_quiet_ahead();
        return m;
      }
    }
    return pick_next_staged();
  }
  // Whether the child table entry of the move just served was already asked for, as it is
  // for the captures of a capture stage when they were scored, for evasions and quiet
  // checks when they were generated, and for quiet moves a few moves ahead.
  bool served_child_prefetched() const {
    return phase_ == STAGE_GOOD_CAPTURES || phase_ == STAGE_QS_CAPTURES ||
           phase_ == STAGE_EVASIONS || phase_ == STAGE_QS_CHECKS || phase_ == STAGE_KILLERS ||
           ((phase_ == STAGE_QUIETS_SORTED || phase_ == STAGE_QUIETS_REST) && quiets_ahead_);
  }
  // Once late is true, the remaining quiet moves will nearly all be pruned without being
  // made (the node prunes by move count from there on): their child entries are no longer
  // asked for ahead, and served_child_prefetched() answers false for them, so that the few
  // that are made ask for their own. Written without a branch: the caller asks at every
  // move, and the answer turns once.
  void stop_quiet_prefetch_if(bool late) { quiets_ahead_ = quiets_ahead_ & !late; }
  // Generates and scores the quiescence captures now, before their stage is reached, so that
  // their child table entries load while the node does other work (its evaluation). The
  // moves and their order stay the same. Does nothing for the other kinds of selector.
  void prepare_captures();

 private:
  Move pick_next_staged();
  // The child table entries of the quiet moves start loading QUIET_PREFETCH_AHEAD moves
  // before their turn: the quiet stages ask for their first ones when entered, and for one
  // more each time they hand out a move, so that every quiet move has been asked for by the
  // time it is served. A move is often pruned without being made, so asking for the next
  // one only would leave almost no time.
  static constexpr int QUIET_PREFETCH_AHEAD = 3;
  void prefetch_quiet_ahead() const {
    const ScoredMove* ahead = current_ + (QUIET_PREFETCH_AHEAD - 1);
    if (quiets_ahead_ && ahead < last_) Transpositions.prefetch(pos_.key_after(ahead->move));
  }
  void prefetch_quiets_first() const {
    if (!quiets_ahead_) return;
    prefetch_children(last_ - current_ > QUIET_PREFETCH_AHEAD ? current_ + QUIET_PREFETCH_AHEAD
                                                              : last_);
  }
  void enter_next_stage();
  void score_captures();
  // The child table entries of the moves from current_ up to end start loading.
  void prefetch_children(const ScoredMove* end) const;
  void score_quiets();
  void score_evasions();

  const Position& pos_;
  const HistoryTable& history_;
  Depth depth_;
  Move table_move_;
  ScoredMove killers_[2];
  Square recapture_square_ = NO_SQUARE;
  Value capture_threshold_ = 0;
  SelectorStage phase_ = STAGE_TABLE_MOVE;
  bool quiets_ahead_ = true;  // the quiet moves' child entries are asked for ahead
  const SelectorStage* stage_cursor_;
  ScoredMove* current_;
  ScoredMove* last_;
  ScoredMove* last_quiet_;
  ScoredMove* first_losing_capture_;
  ScoredMove* prepared_end_ = nullptr;  // end of the captures generated by prepare_captures
  ScoredMove moves_[MOVE_LIST_SIZE];
};
