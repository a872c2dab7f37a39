// Root of the search: root candidates, the principal variation's round trip through the
// table, score text, "info" lines, the iteration loop and the weakened move choice.
#include "search/root.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/clock.h"
#include "core/output.h"
#include "eval/evaluate.h"
#include "log/search_log.h"
#include "movegen/notation.h"
#include "position/position.h"
#include "search/driver.h"
#include "search/search.h"
#include "search/time_manager.h"
#include "search/transposition_table.h"
#include "tablebase/tablebase.h"
#include "threads/thread_pool.h"

RootCandidateList RootCandidates;
RootState Root;

namespace {

// Scores are shown in hundredths of a 198-unit pawn.
constexpr int CENTIPAWN_SCALE = 100;
// From this iteration on the root searches with a window around the previous score.
constexpr int ASPIRATION_DEPTH = 5;
// Lines are printed after every root search once the search is this old.
constexpr int64_t VERBOSE_INFO_MS = 2000;
// Time checks after an iteration: stop at this share of the available time; from
// EASY_MOVE_DEPTH test whether the best move stands out once this share is used.
constexpr int STOP_SHARE_PERCENT = 62;
constexpr int EASY_MOVE_SHARE_PERCENT = 40;
constexpr int EASY_MOVE_DEPTH = 12;
constexpr Value EASY_MOVE_MARGIN = 336;
constexpr Depth EASY_MOVE_REDUCTION = 6;
constexpr int INSTABILITY_FIRST_DEPTH = 5;
constexpr int INSTABILITY_LAST_DEPTH = 49;
// Skill: a candidate this far below the one before ends the choice.
constexpr Value SKILL_GAP = 336;
constexpr Value SKILL_MAX_VARIANCE = PAWN_VALUE_MG;
constexpr int SKILL_SHIFT_DIVISOR = 128;
constexpr int SKILL_RANDOM_SPREAD = 50;

int deepest_ply_of_search() {
  int deepest = 0;
  for (int i = 0; i < Root.thread_count && i < MAX_SEARCH_THREADS; ++i)
    deepest = std::max(deepest, Threads.threads[i].deepest_ply.load(std::memory_order_relaxed));
  return deepest;
}

// The first move of the last line printed for the first principal variation in this
// search, NO_MOVE before the first.
Move last_shown_move = NO_MOVE;

std::string pv_text(const RootCandidate& c, bool chess960) {
  std::string text;
  for (int i = 0; c.pv[i] != NO_MOVE; ++i) text += " " + uci_move_text(c.pv[i], chess960);
  return text;
}

// " tbhits N" while tables are loaded, nothing otherwise.
std::string tablebase_hits_text() {
  if (tablebase_largest() == 0) return "";
  return " tbhits " + std::to_string(TablebaseHits.load(std::memory_order_relaxed));
}

// A root in the tables shows the tables' score unless the search found a mate.
std::string shown_score(Value v, const std::string& searched) {
  if (Root.tablebase_score != VALUE_NONE && std::abs(v) < VALUE_MATE_BOUND)
    return score_text(Root.tablebase_score);
  return searched;
}

// One "info" line: depth, selective depth, score, the search's nodes, the table hits and the
// time, and the candidate's principal variation.
void print_info_line(const Position& root, const RootCandidate& c, int depth,
                     const std::string& score, int multipv) {
  const int64_t t = elapsed_ms();
  const uint64_t nodes = root.nodes;
  const uint64_t nps = t > 0 ? nodes * 1000 / uint64_t(t) : 0;
  write_line(search_output(), "info depth " + std::to_string(depth) + " seldepth " +
                                  std::to_string(deepest_ply_of_search()) + " score " + score +
                                  " nodes " + std::to_string(nodes) + " nps " +
                                  std::to_string(nps) + tablebase_hits_text() + " time " +
                                  std::to_string(t) + " multipv " + std::to_string(multipv) +
                                  " pv" + pv_text(c, root.is_chess960()));
  if (multipv == 1) last_shown_move = c.pv[0];
}

// One "info" line per line of the search: the lines searched at this depth so far show the
// new score, the others their previous iteration's.
void print_info_lines(const Position& root, int depth, Value alpha, Value beta) {
  const int lines = std::min(Root.requested_lines, RootCandidates.count);
  for (int i = 0; i < lines; ++i) {
    const bool updated = i <= Root.line_index;
    if (depth == 1 && !updated) continue;
    const RootCandidate& c = RootCandidates.list[i];
    const Value v = updated ? c.score : c.prev_score;
    const std::string score =
        shown_score(v, i == Root.line_index ? score_text(v, alpha, beta) : score_text(v));
    print_info_line(root, c, updated ? depth : depth - 1, score, i + 1);
  }
}

// Before "bestmove": when the search stopped after it had found a new best move, the last
// line printed shows another move than the one played (or none was printed). The GUI shows
// the last line as the engine's plan, so the move played gets a line of its own, at the
// depth where it was found, with the bound word when its score lies outside the window of
// that search. A move that has no score yet (stopped inside its first search) gets none.
void show_move_played(const Position& root, int depth, Value alpha, Value beta) {
  const RootCandidate& c = RootCandidates.list[0];
  if (RootCandidates.count == 0 || c.pv[0] == last_shown_move || c.score == -VALUE_INFINITE) return;
  print_info_line(root, c, depth, shown_score(c.score, score_text(c.score, alpha, beta)), 1);
}

// The process-wide generator of the weakened play, stirred by the clock on every use.
Move pick_weaker_move_now() {
  static RandomGenerator rng;
  for (int i = std::abs(now_ms() % SKILL_RANDOM_SPREAD); i > 0; --i) rng.next_random();
  return pick_weaker_move(rng);
}

// Whether the best move stands out: no other move comes near it in a reduced search that
// excludes it.
bool best_move_is_easy(Position& root, SearchFrame* frames, int depth, Value best_value) {
  SearchFrame* const fr = frames + ROOT_FRAME;
  const Value singular_beta = best_value - EASY_MOVE_MARGIN;
  fr->excluded_move = RootCandidates.list[0].pv[0];
  fr->no_null_move = true;
  const Value v = search_null_window(root, fr, singular_beta - 1, singular_beta,
                                     depth * DEPTH_PER_PLY - EASY_MOVE_REDUCTION);
  fr->excluded_move = NO_MOVE;
  fr->no_null_move = false;
  return v < singular_beta;
}

}  // namespace

void RootCandidateList::add(Move m) {
  RootCandidate& c = list[count++];
  c.score = c.prev_score = -VALUE_INFINITE;
  c.pv[0] = m;
  c.pv[1] = NO_MOVE;
}

RootCandidate* RootCandidateList::find(Move m) {
  for (int i = 0; i < count; ++i)
    if (list[i].pv[0] == m) return &list[i];
  return nullptr;
}

bool RootCandidateList::contains_from(Move m, int first) const {
  for (int i = first; i < count; ++i)
    if (list[i].pv[0] == m) return true;
  return false;
}

void RootCandidateList::sort(int first, int last) {
  for (int p = first + 1; p < last; ++p) {
    const RootCandidate c = list[p];
    int q = p;
    for (; q > first && list[q - 1].score < c.score; --q) list[q] = list[q - 1];
    list[q] = c;
  }
}

void AspirationWindow::widen(Value v) {
  if (v >= beta)
    beta = std::min<Value>(beta + delta, VALUE_INFINITE);
  else
    alpha = std::max<Value>(alpha - delta, -VALUE_INFINITE);
  delta += delta / 2;
}

void record_root_move(Position& pos, Move m, Value v, int move_count, Value alpha) {
  RootCandidate* c = RootCandidates.find(m);
  if (!c) return;
  if (move_count == 1 || v > alpha) {
    c->score = v;
    line_from_table(*c, pos);
    // A fixed move time may end the search from now on; the timer learns it at once, so
    // that a move time shorter than the first iteration is met.
    if (!Clock.move_searched.load(std::memory_order_relaxed) && !Clock.move_searched.exchange(true))
      wake_timer();
    if (move_count > 1 && Root.line_count == 1) ++Root.pv_changes;
  } else {
    c->score = -VALUE_INFINITE;
  }
}

void line_from_table(RootCandidate& c, Position& pos) {
  PositionState states[PLY_LIMIT];
  const Move first = c.pv[0];
  pos.make_move(first, states[0]);
  int ply = 1;
  for (; ply < PLY_LIMIT; ++ply) {
    TranspositionEntry e;
    if (!Transpositions.probe(pos.key(), e) || e.move == NO_MOVE || !pos.is_plausible(e.move) ||
        !pos.is_legal(e.move, pos.pinned_set()))
      break;
    if (ply >= 2 && pos.is_drawn()) break;
    c.pv[ply] = e.move;
    pos.make_move(e.move, states[ply]);
  }
  c.pv[ply] = NO_MOVE;
  for (int i = ply - 1; i >= 0; --i) pos.unmake_move(c.pv[i]);
}

void line_into_table(const RootCandidate& c, Position& pos) {
  PositionState states[PV_CAPACITY];
  Value margin = VALUE_NONE;
  int ply = 0;
  for (; c.pv[ply] != NO_MOVE; ++ply) {
    const Move m = c.pv[ply];
    TranspositionEntry e;
    if (!Transpositions.probe(pos.key(), e) || e.move != m) {
      Value eval = VALUE_NONE;
      if (!pos.in_check()) {
        int mg;
        eval = evaluate_position(pos, mg);
        margin = mg;
      }
      Transpositions.store(pos.key(), VALUE_NONE, BOUND_NONE, NO_DEPTH, m, eval, margin);
    }
    pos.make_move(m, states[ply]);
  }
  while (ply > 0) pos.unmake_move(c.pv[--ply]);
}

std::string score_text(Value v, Value alpha, Value beta) {
  std::string text;
  if (v > VALUE_MATED_BOUND && v < VALUE_MATE_BOUND)
    text = "cp " + std::to_string(v * CENTIPAWN_SCALE / PAWN_VALUE_MG);
  else
    text = "mate " + std::to_string(v > 0 ? (VALUE_INFINITE - v) / 2 : (-VALUE_MATE - v) / 2);
  if (v >= beta)
    text += " lowerbound";
  else if (v <= alpha)
    text += " upperbound";
  return text;
}

void deepening_loop(Position& root) {
  // 1. Frames 0 to 3 start cleared (the whole array here); frame 0 is the root's parent and
  //    its null move keeps the root from updating gains.
  SearchFrame frames[FRAME_COUNT] = {};
  frames[0].current_move = NULL_MOVE;
  Root.pv_changes = 0;
  Value best_value = -VALUE_INFINITE;
  bool best_move_stable = true;
  Move skill_choice = NO_MOVE;
  const SearchLimits& limits = SearchLimitsInForce;
  AspirationWindow window{-VALUE_INFINITE, VALUE_INFINITE, -VALUE_INFINITE};
  AspirationWindow first_line_window = window;
  int last_depth = 1;
  last_shown_move = NO_MOVE;

  // 2. One iteration per depth, in plies.
  for (int depth = 1;
       !Signals.stop && depth <= PLY_LIMIT && (!limits.depth || depth <= limits.depth); ++depth) {
    last_depth = depth;
    // 2.1 Scores of the last iteration, for the aspiration windows and the skill choice.
    for (int i = 0; i < RootCandidates.count; ++i)
      RootCandidates.list[i].prev_score = RootCandidates.list[i].score;
    const int previous_pv_changes = Root.pv_changes;
    Root.pv_changes = 0;

    // 2.2 Each line in turn, with the lines found before it excluded from its search.
    for (Root.line_index = 0; Root.line_index < std::min(Root.line_count, RootCandidates.count);
         ++Root.line_index) {
      // 2.2.1 Aspiration window around the line's previous score.
      const Value prev = RootCandidates.list[Root.line_index].prev_score;
      if (depth >= ASPIRATION_DEPTH && std::abs(prev) < VALUE_DECISIVE)
        window = AspirationWindow::around(prev);
      else
        window.alpha = -VALUE_INFINITE, window.beta = VALUE_INFINITE;

      // 2.2.2 Search, widening the window on each fail, until the value lies inside it or
      //       reaches a decisive score.
      do {
        best_value = search_root(root, frames + ROOT_FRAME, window.alpha, window.beta,
                                 depth * DEPTH_PER_PLY);
        if (Root.line_index == 0) first_line_window = window;
        RootCandidates.sort(Root.line_index, RootCandidates.count);
        const bool exact = window.alpha < best_value && best_value < window.beta;
        if (Root.line_index > 0 && exact) RootCandidates.sort(0, Root.line_index);
        for (int i = 0; i <= Root.line_index; ++i) line_into_table(RootCandidates.list[i], root);

        if (Signals.stop) break;
        if (exact || elapsed_ms() > VERBOSE_INFO_MS)
          print_info_lines(root, depth, window.alpha, window.beta);
        if (exact) break;
        if (best_value <= window.alpha) {
          Signals.root_failed_low = true;
          Signals.stop_at_ponderhit = false;
        }
        window.widen(best_value);
      } while (std::abs(best_value) < VALUE_DECISIVE);
    }

    // From here the clock and the node limit may end the search. The timer learns it at
    // once, so that a limit that falls before its next poll is met.
    if (!Clock.first_iteration_done.exchange(true)) wake_timer();

    // 2.3 The weakened choice is made once the iteration of its level is done.
    if (Root.skill_limited && depth == Root.skill_level + 1) skill_choice = pick_weaker_move_now();

    // 2.4 The iteration's line of the search log.
    if (Root.use_log)
      append_log_record(Root.log_file, log_iteration_line(root, depth, best_value, elapsed_ms(),
                                                          root.nodes, RootCandidates.list[0].pv));

    // 2.5 A best move that changed after the first iterations is no easy move.
    if (depth > 2 && Root.pv_changes != 0) best_move_stable = false;

    // 2.6 Time: stop when most of the available time is used, or when the best move stands
    //     out; with more changes of mind, more time is available.
    if (!Signals.stop && !Signals.stop_at_ponderhit && uses_time_management(limits)) {
      if (depth >= INSTABILITY_FIRST_DEPTH && depth <= INSTABILITY_LAST_DEPTH)
        add_instability_time(Root.pv_changes, previous_pv_changes);
      const int64_t e = elapsed_ms();
      const int64_t available = available_time();
      bool stop = e > available * STOP_SHARE_PERCENT / 100 ||
                  e > Clock.maximum_time.load() - HARD_LIMIT_MARGIN;
      if (depth >= EASY_MOVE_DEPTH && !stop &&
          ((best_move_stable && root.captured_type() != NO_PIECE_TYPE) ||
           e > available * EASY_MOVE_SHARE_PERCENT / 100))
        stop = best_move_is_easy(root, frames, depth, best_value);
      if (stop) request_stop(STOP_TIME_UP);
    }
  }

  // 3. The move played has the last line printed for the first principal variation; the
  //    weakened choice replaces the best move, if the search reached it, without a line.
  if (!Root.skill_limited)
    show_move_played(root, last_depth, first_line_window.alpha, first_line_window.beta);
  if (Root.skill_limited) {
    if (skill_choice == NO_MOVE) skill_choice = pick_weaker_move_now();
    RootCandidate* chosen = RootCandidates.find(skill_choice);
    if (chosen) std::swap(*chosen, RootCandidates.list[0]);
  }
}

Move pick_weaker_move(RandomGenerator& rng) {
  // 1. The lines to choose among and the spread of their scores.
  const int size = std::min(Root.line_count, RootCandidates.count);
  if (size <= 0) return NO_MOVE;
  const RootCandidate* c = RootCandidates.list;
  const int64_t variance =
      std::min<int64_t>(int64_t(c[0].score) - c[size - 1].score, SKILL_MAX_VARIANCE);
  const int64_t weakness = 120 - 2 * int64_t(Root.skill_level);

  // 2. Each score is raised by a share of its gap to the best and a random part of the
  //    spread; the highest result wins. Signed arithmetic throughout.
  int64_t top_score = -VALUE_INFINITE;
  Move best = NO_MOVE;
  for (int i = 0; i < size; ++i) {
    int64_t s = c[i].score;
    if (i > 0 && c[i - 1].score > s + SKILL_GAP) break;
    const int64_t r = static_cast<uint32_t>(rng.next_random()) % weakness;
    s += ((c[0].score - s) * weakness + variance * r) / SKILL_SHIFT_DIVISOR;
    if (s > top_score) {
      top_score = s;
      best = c[i].pv[0];
    }
  }
  return best;
}
