// Search driver: the search's own root position and history, the options read once per
// search, the steps around the iteration loop, and the "bestmove" answer.
#include "search/driver.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "book/polyglot_book.h"
#include "core/options.h"
#include "core/output.h"
#include "eval/eval_tables.h"
#include "eval/eval_weights.h"
#include "log/search_log.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "position/position.h"
#include "search/history.h"
#include "search/root.h"
#include "search/search.h"
#include "search/time_manager.h"
#include "search/transposition_table.h"
#include "tablebase/tablebase.h"
#include "threads/thread_pool.h"

SearchLimits SearchLimitsInForce;

namespace {

constexpr int SKILL_LINES = 4;
constexpr int MAX_SKILL_LEVEL = 20;

// Everything a search takes from the options, read on the thread that starts it (the
// command thread, which is also the only one that changes options), so that a "setoption"
// during the search never races with it.
struct SearchSettings {
  int threads = 1;
  Depth min_split_depth = 0;
  int max_helpers_per_split = 0;
  bool sleeping_threads = false;
  int hash_megabytes = 0;
  bool own_book = false;
  bool best_book_move = false;
  std::string book_file;
  bool use_log = false;
  std::string log_file;
  int multi_pv = 1;
  int skill_level = MAX_SKILL_LEVEL;
  TimeOptions time;
};

// The search's root position, and the states of the game before it back to the last
// irreversible move, so that repetitions are found whatever the command loop does with its
// own positions meanwhile.
Position RootPosition;
std::vector<PositionState> RootHistory;
SearchSettings Settings;
// "Clear Hash" pressed: done before the next search that is not answered from the book.
std::atomic<bool> clear_pending{false};
std::atomic<uint64_t> LastNodes{0};

SearchSettings read_settings() {
  SearchSettings s;
  s.threads = option_value(OPTION_THREADS);
  s.min_split_depth = option_value(OPTION_MIN_SPLIT_DEPTH) * DEPTH_PER_PLY;
  s.max_helpers_per_split = option_value(OPTION_MAX_THREADS_PER_SPLIT);
  s.sleeping_threads = option_value(OPTION_USE_SLEEPING_THREADS) != 0;
  s.hash_megabytes = option_value(OPTION_HASH);
  s.own_book = option_value(OPTION_OWN_BOOK) != 0;
  s.best_book_move = option_value(OPTION_BEST_BOOK_MOVE) != 0;
  s.book_file = option_text(OPTION_BOOK_FILE);
  s.use_log = option_value(OPTION_USE_SEARCH_LOG) != 0;
  s.log_file = option_text(OPTION_SEARCH_LOG_FILENAME);
  s.multi_pv = option_value(OPTION_MULTI_PV);
  s.skill_level = option_value(OPTION_SKILL_LEVEL);
  s.time = read_time_options();
  if (option_value(OPTION_CLEAR_HASH)) {
    clear_pending = true;
    option(OPTION_CLEAR_HASH).assign("false");
  }
  return s;
}

// The position with its own copy of the reversible part of the game.
void copy_root(const Position& pos) {
  RootPosition.copy_position(pos, 0);
  const int wanted = std::min(pos.rule50(), pos.plies_from_null());
  RootHistory.assign(std::max(wanted, 0), PositionState());
  int count = 0;
  for (const PositionState* st = pos.state->previous; st && count < wanted; st = st->previous)
    RootHistory[count++] = *st;
  for (int i = 0; i < count; ++i)
    RootHistory[i].previous = i + 1 < count ? &RootHistory[i + 1] : nullptr;
  RootPosition.root_state.previous = count > 0 ? &RootHistory[0] : nullptr;
}

SearchLimits normalised(const SearchLimits& limits) {
  SearchLimits l = limits;
  if (l.depth > PLY_LIMIT) l.depth = PLY_LIMIT;
  if (l.depth < 0) l.depth = 1;
  if (l.nodes < 0) l.nodes = 1;
  return l;
}

// The root moves: every legal move, or those named by "searchmoves" when at least one of
// them is legal.
void build_candidates(const Position& pos, const SearchMoves& moves) {
  const LegalMoves legal(pos);
  bool restrict = false;
  for (const ScoredMove& sm : legal) restrict |= moves.count(sm.move) > 0;
  RootCandidates.clear();
  for (const ScoredMove& sm : legal)
    if (!restrict || moves.count(sm.move)) RootCandidates.add(sm.move);
}

// A root position in the tables keeps only the moves of the best result, ordered by the
// tables (the quickest win first, the longest defence first), and shows the tables' score.
// A win keeps only its moves of the least distance to zeroing: each of them brings the next
// capture, pawn move or mate nearer, so no repetition and no fifty-move draw can come
// between, whatever the search believes.
void rank_root_by_tables(const Position& pos) {
  Root.tablebase_score = VALUE_NONE;
  RootMoveRank ranks[MOVE_LIST_SIZE];
  const int count = RootCandidates.count;
  for (int i = 0; i < count; ++i) ranks[i] = {RootCandidates.list[i].pv[0], ROOT_LOSS, 0};
  if (tablebase_largest() == 0 ||
      !rank_root_moves(pos, ranks, count, TablebaseInSearch.fifty_move_rule))
    return;
  TablebaseHits += uint64_t(count);
  int best = ROOT_LOSS;
  for (int i = 0; i < count; ++i) best = std::max(best, ranks[i].rank);
  // Wins by the shortest way to the next capture or pawn move; losses by the longest.
  const int order = best >= ROOT_CURSED_WIN ? 1 : best <= ROOT_BLESSED_LOSS ? -1 : 0;
  std::stable_sort(ranks, ranks + count, [order](const RootMoveRank& a, const RootMoveRank& b) {
    return a.rank != b.rank ? a.rank > b.rank : order * a.dtz < order * b.dtz;
  });
  RootCandidates.clear();
  for (int i = 0; i < count && ranks[i].rank == best; ++i)
    if (best != ROOT_WIN || ranks[i].dtz == ranks[0].dtz) RootCandidates.add(ranks[i].move);
  Root.tablebase_score = best == ROOT_WIN    ? VALUE_TABLEBASE_WIN
                         : best == ROOT_LOSS ? -VALUE_TABLEBASE_WIN
                                             : VALUE_DRAW;
}

// Everything begin_search does before the hand-over, on the calling thread.
void prepare_search(const Position& pos, const SearchLimits& limits, const SearchMoves& moves) {
  copy_root(pos);
  SearchLimitsInForce = normalised(limits);
  Settings = read_settings();
  load_eval_weights(pos.side());
  build_candidates(RootPosition, moves);
  tablebase_search_begins();
  Signals.stop_at_ponderhit = false;
  Signals.on_first_root_move = false;
  Signals.stop = false;
  Signals.root_failed_low = false;
  Signals.ponder = SearchLimitsInForce.ponder != 0;
}

void apply_table_settings() {
  if (!Transpositions.resize(Settings.hash_megabytes))
    write_line(search_output(), "info string Hash of " + std::to_string(Settings.hash_megabytes) +
                                    " MB could not be allocated; the table keeps its size");
  if (clear_pending) {
    Transpositions.clear();
    clear_pending = false;
  }
}

// With several threads, nodes this much deeper than "Min Split Depth" are shared after
// their first move even when every thread is busy, for the threads that fall idle later.
// Nearer the leaves so many nodes are published that copying them costs about what the
// shorter idle time saves. With 4 threads or fewer, fewer threads fall idle to take such
// nodes: sharing them from one more ply of remaining depth still gives those threads work
// and publishes fewer nodes that nobody joins.
constexpr Depth OPEN_ALONE_ABOVE_MIN_SPLIT = 2 * DEPTH_PER_PLY;
constexpr Depth FEW_THREADS_OPEN_ALONE_ABOVE_MIN_SPLIT = 3 * DEPTH_PER_PLY;
constexpr int FEW_THREADS = 4;

// The threads of this search, all searching from depth 0.
void set_up_threads(bool alone) {
  Threads.max_helpers_per_split = Settings.max_helpers_per_split;
  Threads.min_split_depth = Settings.min_split_depth;
  Threads.sleep_when_idle = Settings.sleeping_threads;
  const int count = alone ? 1 : std::clamp(Settings.threads, 1, MAX_SEARCH_THREADS);
  set_active_count(count);
  const Depth open_alone_above =
      count <= FEW_THREADS ? FEW_THREADS_OPEN_ALONE_ABOVE_MIN_SPLIT : OPEN_ALONE_ABOVE_MIN_SPLIT;
  Threads.open_split_depth =
      count > 1 ? Settings.min_split_depth + open_alone_above : NEVER_OPEN_ALONE;
  Root.thread_count = count;
  for (int i = 0; i < MAX_SEARCH_THREADS; ++i) Threads.threads[i].deepest_ply = 0;
  for (int i = 1; i < count; ++i) wake(Threads.threads[i]);
}

void set_up_lines() {
  Root.requested_lines = std::max(Settings.multi_pv, 1);
  Root.skill_level = std::clamp(Settings.skill_level, 0, MAX_SKILL_LEVEL);
  Root.skill_limited = Root.skill_level < MAX_SKILL_LEVEL;
  Root.line_count =
      Root.skill_limited ? std::max(Root.requested_lines, SKILL_LINES) : Root.requested_lines;
  Root.line_index = 0;
  Root.use_log = Settings.use_log;
  Root.log_file = Settings.log_file;
}

void write_log_summary(Position& root) {
  const RootCandidate& best = RootCandidates.list[0];
  append_log_record(Settings.log_file,
                    log_summary(root, root.nodes, elapsed_ms(), best.pv[0], best.pv[1]));
}

void print_best_move(const Position& root) {
  const RootCandidate& best = RootCandidates.list[0];
  const bool chess960 = root.is_chess960();
  std::string line = "bestmove " + uci_move_text(best.pv[0], chess960);
  if (best.pv[0] != NO_MOVE && best.pv[1] != NO_MOVE)
    line += " ponder " + uci_move_text(best.pv[1], chess960);
  write_line(search_output(), line);
}

// One search from the prepared root; alone: on the calling thread, without helpers and
// without waiting for "stop".
void drive_search(bool alone) {
  Position& root = RootPosition;
  const SearchLimits& limits = SearchLimitsInForce;

  // 1. The budget, and the search clock from now.
  const TimeBudget budget =
      compute_budget(limits, root.game_ply + root.plies_from_null(), Settings.time);
  start_search_clock(limits, budget);
  reset_node_counts();
  set_search_checks(limits.nodes > 0 ? uint64_t(limits.nodes) : 0,
                    limits.movetime > 0 || Clock.managed.load());

  // 2. Fresh statistics for every search; the table only ages. A root in the endgame tables
  //    keeps the moves of its best result; their probes read table files, so they run on
  //    the search's clock, not before it starts.
  clear_histories();
  Transpositions.next_generation();
  rank_root_by_tables(root);

  if (RootCandidates.count == 0) {
    // 3. Mated or stalemated: nothing to search.
    write_line(search_output(),
               "info depth 0 score " + score_text(root.in_check() ? -VALUE_MATE : VALUE_DRAW));
    RootCandidates.add(NO_MOVE);
  } else {
    // 4. A book move that is one of the root moves is played at once (not in analysis).
    const Move book_move = Settings.own_book && !limits.infinite ? probe_book(root) : NO_MOVE;
    RootCandidate* in_book = book_move != NO_MOVE ? RootCandidates.find(book_move) : nullptr;
    if (in_book) {
      std::swap(*in_book, RootCandidates.list[0]);
    } else {
      // 5. Prepare: threads, table, lines, log header, timer.
      set_up_threads(alone);
      apply_table_settings();
      set_up_lines();
      if (Settings.use_log) append_log_record(Settings.log_file, log_header(root, limits));
      arm_timer(timer_period(limits, available_time()));

      // 6. Iterative deepening, until a limit, the clock or "stop" ends it.
      deepening_loop(root);

      // 7. The timer stops watching before it is disarmed; the helpers go to sleep.
      end_search_clock();
      arm_timer(0);
      set_active_count(1);
      if (Settings.use_log) write_log_summary(root);
    }
  }
  end_search_clock();
  set_search_checks(0, false);
  LastNodes = root.nodes;

  // 8. A ponder or infinite search holds its result until "stop" or "ponderhit" (a ponder
  //    search whose ponderhit came first answers at once).
  if (!alone && (limits.infinite || limits.ponder)) park_until_stop();

  // 9. The answer: the best root move, and the move expected in reply to ponder on. From
  //    here on the engine is idle for the commands that follow "bestmove": a table resize
  //    or "eval" right after it runs at once.
  search_answered();
  print_best_move(root);

  // 10. Tables named while the search ran are opened now that no thread probes.
  tablebase_search_ends(search_output());
}

}  // namespace

void begin_search(const Position& pos, const SearchLimits& limits, const SearchMoves& moves) {
  wait_for_main_idle();
  prepare_search(pos, limits, moves);
  start_main_search();
}

void think(const Position& pos, const SearchLimits& limits, const SearchMoves& moves) {
  wait_for_main_idle();
  prepare_search(pos, limits, moves);
  drive_search(true);
}

void run_search() { drive_search(false); }

const Position& search_root() { return RootPosition; }

uint64_t last_search_nodes() { return LastNodes.load(); }

bool resize_table(int megabytes) { return Transpositions.resize(megabytes); }

void clear_table() {
  Transpositions.clear();
  clear_pending = false;
}

void commit_table_in_background() { Transpositions.commit_in_background(); }

void prepare_next_search() {
  Transpositions.commit_pages();
  const int threads = std::clamp(option_value(OPTION_THREADS), 1, MAX_SEARCH_THREADS);
  for (int i = 1; i < threads; ++i) allocate_eval_tables(i);
}

Move probe_book(const Position& root) {
  return find_book_move(root, Settings.book_file, Settings.best_book_move);
}
