// The search with real helper threads, in this process: whole searches of a few benchmark
// positions on the pool (under ThreadSanitizer, the "threads" label, the accesses the
// threads share at real split points are checked there), and a root split point cut off
// while a helper is inside a move.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchmark.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"
#include "movegen/movegen.h"
#include "search/history.h"
#include "search/move_selector.h"
#include "search/root.h"
#include "search/search.h"
#include "search/transposition_table.h"
#include "search_fixture.h"
#include "threads/thread_pool.h"

namespace {

// Options the parallel searches set, restored afterwards.
class ThreadedSearch : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    for (const char* name : THREAD_OPTIONS) saved_.push_back(option_text(name));
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) option(THREAD_OPTIONS[i]).assign(saved_[i]);
    SearchTest::TearDown();
  }

  // One search on the pool, as "go" starts it; returns its output lines.
  std::vector<std::string> search_on_pool(const char* fen, const SearchLimits& limits) {
    Position pos;
    set_up(pos, fen);
    output_.str("");
    begin_search(pos, limits, SearchMoves());
    wait_for_main_idle();
    std::vector<std::string> lines;
    std::istringstream text(output_.str());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

 private:
  static constexpr const char* THREAD_OPTIONS[] = {OPTION_THREADS, OPTION_MIN_SPLIT_DEPTH,
                                                   OPTION_USE_SLEEPING_THREADS};
  std::vector<std::string> saved_;
};

// A split point with an open window, opened for the helper as split() leaves it: move_count
// moves of the node are already taken.
SearchThread& open_for_helper(SplitPoint& sp, Position& pos, MoveSelector& selector,
                              SearchFrame* fr, Depth depth, int node_type, int move_count,
                              int helper_index) {
  sp.position = &pos;
  sp.selector = &selector;
  sp.frame = fr;
  sp.depth = depth;
  sp.beta = VALUE_INFINITE;
  sp.node_type = node_type;
  sp.alpha = -VALUE_INFINITE;
  sp.best_value = -VALUE_INFINITE;
  sp.move_count = move_count;
  sp.helpers[helper_index] = true;
  SearchThread& helper = Threads.threads[helper_index];
  helper.active_split = &sp;
  return helper;
}

// The frames of a node one ply below the root, with the node's static evaluation.
SearchFrame* frame_below_root(SearchFrame (&frames)[FRAME_COUNT], const Position& pos) {
  frames[0].current_move = NULL_MOVE;
  SearchFrame* const fr = frames + ROOT_FRAME + 1;
  (fr - 1)->ply = ROOT_FRAME;
  fr->ply = ROOT_FRAME + 1;
  int margin;
  fr->eval = evaluate_position(pos, margin);
  fr->eval_margin = margin;
  return fr;
}

// Four threads splitting from 4 plies, spinning and sleeping: a sleeping helper that joins
// late copies the split node's frames while the others already report moves there.
TEST_F(ThreadedSearch, BenchPositionsWithFourThreadsAnswerLegalMoves) {
  constexpr int POSITIONS = 4;
  option(OPTION_THREADS).assign("4");
  option(OPTION_MIN_SPLIT_DEPTH).assign("4");
  for (const char* sleeping : {"false", "true"}) {
    option(OPTION_USE_SLEEPING_THREADS).assign(sleeping);
    for (int i = 0; i < POSITIONS; ++i) {
      SCOPED_TRACE(std::string(BenchPositions[i]) + (sleeping[0] == 't' ? ", sleeping" : ""));
      const auto lines = search_on_pool(BenchPositions[i], depth_limit(8));
      Position pos;
      set_up(pos, BenchPositions[i]);
      EXPECT_NE(parse_uci_move(pos, best_move(lines)), NO_MOVE) << best_move(lines);
    }
  }
}

// A helper searching a root move when another thread's cut-off at the root split point is
// raised: its interrupted search returns a value that is no score of the move (a mate
// score here), and neither the move's candidate nor the best-move changes may take it.
TEST_F(ThreadedSearch, RootSplitCutOffLeavesTheCandidatesAlone) {
  constexpr int HELPER = 1;
  constexpr Depth DEEP = 40 * DEPTH_PER_PLY;  // no root move finishes before the cut-off
  constexpr auto INSIDE_THE_MOVE = std::chrono::milliseconds(30);
  allocate_eval_tables(HELPER);
  Signals.stop = false;
  const int saved_max_helpers = Threads.max_helpers_per_split;
  Threads.max_helpers_per_split = 1;  // the nodes below search alone: nobody else to book

  Position pos;
  set_up(pos, BenchPositions[1]);
  RootCandidates.clear();
  for (const ScoredMove& sm : LegalMoves(pos)) RootCandidates.add(sm.move);
  Root = RootState();
  History.clear();
  SearchFrame frames[FRAME_COUNT] = {};
  frames[0].current_move = NULL_MOVE;
  SearchFrame* const fr = frames + ROOT_FRAME;
  fr->ply = ROOT_FRAME;
  int margin;
  fr->eval = evaluate_position(pos, margin);
  fr->eval_margin = margin;
  MoveSelector selector(pos, NO_MOVE, DEEP, History, fr->killers, fr->eval, -VALUE_INFINITE);

  // The root split point after the master's first move, as split() leaves it.
  SplitPoint sp;
  SearchThread& helper = open_for_helper(sp, pos, selector, fr, DEEP, SPLIT_ROOT, 1, HELPER);

  std::thread worker([&helper] { split_point_search(helper); });
  for (bool started = false; !started; std::this_thread::yield()) {
    const std::lock_guard<SpinLock> held(sp.lock);
    started = sp.move_count > 1;
  }
  std::this_thread::sleep_for(INSIDE_THE_MOVE);
  sp.cutoff = true;
  worker.join();
  helper.active_split = nullptr;
  Threads.max_helpers_per_split = saved_max_helpers;

  EXPECT_FALSE(sp.helpers[HELPER]);
  for (int i = 0; i < RootCandidates.count; ++i)
    EXPECT_EQ(RootCandidates.list[i].score, -VALUE_INFINITE)
        << uci_move_text(RootCandidates.list[i].pv[0], false);
  EXPECT_EQ(Root.pv_changes, 0);
}

// A split node of a singularity test: no thread there searches the excluded table move. The
// node's legal moves are all taken from the shared selector, except that one, and the best
// move is another.
TEST_F(ThreadedSearch, SplitPointSkipsTheMoveItsNodeExcludes) {
  constexpr int HELPER = 1;
  allocate_eval_tables(HELPER);
  Signals.stop = false;
  const int saved_max_helpers = Threads.max_helpers_per_split;
  Threads.max_helpers_per_split = 1;

  Position pos;
  set_up(pos, BenchPositions[2]);
  const LegalMoves legal(pos);
  const Move excluded = legal.begin()->move;
  History.clear();
  SearchFrame frames[FRAME_COUNT] = {};
  SearchFrame* const fr = frame_below_root(frames, pos);
  fr->excluded_move = excluded;
  MoveSelector selector(pos, NO_MOVE, 3 * DEPTH_PER_PLY, History, fr->killers, fr->eval,
                        -VALUE_INFINITE);

  SplitPoint sp;
  SearchThread& helper =
      open_for_helper(sp, pos, selector, fr, 3 * DEPTH_PER_PLY, SPLIT_PV, 0, HELPER);
  split_point_search(helper);
  helper.active_split = nullptr;
  Threads.max_helpers_per_split = saved_max_helpers;

  EXPECT_EQ(sp.move_count, static_cast<int>(legal.size()) - 1);
  EXPECT_NE(fr->best_move, NO_MOVE);
  EXPECT_NE(fr->best_move, excluded);
  EXPECT_FALSE(sp.helpers[HELPER]);
}

// Helpers arriving together at a split point of the search: the first lists the node's
// moves and each legal move is handed out once, so that the node's count ends at the number
// of legal moves; every thread signs off, and the best move is one of the node's.
TEST_F(ThreadedSearch, HelpersArrivingTogetherShareTheMovesOfOneSplitPoint) {
  constexpr int HELPERS = 3;
  constexpr Depth DEPTH = 4 * DEPTH_PER_PLY;
  for (int i = 1; i <= HELPERS; ++i) allocate_eval_tables(i);
  Signals.stop = false;
  const int saved_max_helpers = Threads.max_helpers_per_split;
  Threads.max_helpers_per_split = 1;

  Position pos;
  set_up(pos, BenchPositions[3]);
  const LegalMoves legal(pos);
  History.clear();
  SearchFrame frames[FRAME_COUNT] = {};
  SearchFrame* const fr = frame_below_root(frames, pos);
  MoveSelector selector(pos, NO_MOVE, DEPTH, History, fr->killers, fr->eval, -VALUE_INFINITE);

  SplitPoint sp;
  std::vector<std::thread> workers;
  for (int i = 1; i <= HELPERS; ++i) open_for_helper(sp, pos, selector, fr, DEPTH, SPLIT_PV, 0, i);
  for (int i = 1; i <= HELPERS; ++i)
    workers.emplace_back([i] { split_point_search(Threads.threads[i]); });
  for (std::thread& w : workers) w.join();
  Threads.max_helpers_per_split = saved_max_helpers;

  EXPECT_EQ(sp.move_count, static_cast<int>(legal.size()));
  for (int i = 1; i <= HELPERS; ++i) {
    EXPECT_FALSE(sp.helpers[i]) << i;
    Threads.threads[i].active_split = nullptr;
  }
  EXPECT_TRUE(legal.contains(fr->best_move)) << uci_move_text(fr->best_move, false);
  EXPECT_GT(sp.nodes, 0u);
}

// A thread that arrives at a split point with nothing left to search there, because every
// listed move has been handed out or because the node has been cut off, signs off at once:
// its flag is cleared (its master would otherwise wait for it for ever), the node is closed
// to joiners, and neither the moves, the values nor the node count change.
TEST_F(ThreadedSearch, ThreadArrivingWithNothingLeftSignsOffAtOnce) {
  constexpr int HELPER = 1;
  constexpr Depth DEPTH = 4 * DEPTH_PER_PLY;
  constexpr int TAKEN_BEFORE = 2, LISTED = 3;
  allocate_eval_tables(HELPER);
  Signals.stop = false;
  Position pos;
  set_up(pos, BenchPositions[3]);
  History.clear();
  SearchFrame frames[FRAME_COUNT] = {};
  SearchFrame* const fr = frame_below_root(frames, pos);
  MoveSelector selector(pos, NO_MOVE, DEPTH, History, fr->killers, fr->eval, -VALUE_INFINITE);
  const Move first = LegalMoves(pos).begin()->move;

  for (const bool cut_off : {false, true}) {
    SCOPED_TRACE(cut_off ? "cut off" : "every move handed out");
    SplitPoint sp;
    SearchThread& helper = open_for_helper(sp, pos, selector, fr, DEPTH, SPLIT_PV,
                                           TAKEN_BEFORE + (cut_off ? 0 : LISTED), HELPER);
    for (int i = 0; i < LISTED; ++i) sp.moves[i] = first;
    sp.listed_from = TAKEN_BEFORE;
    sp.listed = LISTED;
    sp.list_state = LIST_OPEN;
    sp.cutoff = cut_off;
    sp.best_value = 17;
    sp.open_depth = DEPTH;
    fr->best_move = NO_MOVE;
    const int count_before = sp.move_count;

    split_point_search(helper);
    helper.active_split = nullptr;

    EXPECT_FALSE(sp.helpers[HELPER]);
    EXPECT_EQ(sp.open_depth, 0);
    EXPECT_EQ(sp.move_count, count_before);
    EXPECT_EQ(sp.best_value, 17);
    EXPECT_EQ(fr->best_move, NO_MOVE);
    EXPECT_EQ(sp.nodes, 0u);
  }
}

}  // namespace
