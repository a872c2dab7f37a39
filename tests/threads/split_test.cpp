// Split points, driven by a synthetic tree instead of the search: a max-tree whose leaves
// are counted, so that every leaf must be visited exactly once and the best value found
// whatever the threads; the helper limit; the refusals; the cut-off chain and who may help.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

#include "core/platform.h"
#include "position/position.h"
#include "threads/thread_pool.h"

class MoveSelector;

namespace {

constexpr int BRANCHING = 6;
constexpr int TREE_DEPTH = 6;
constexpr int SPLIT_DEPTH = 2;
int split_from = SPLIT_DEPTH;  // nodes split from this depth up
// Nodes from this depth up are published even when nobody is free to help.
constexpr int NEVER = TREE_DEPTH + 1;
int open_alone_from = NEVER;
constexpr Value NO_BETA = VALUE_INFINITE;
constexpr int LEAF_WORK = 200;

// A node of the tree. Once split, next_move is guarded by the split point's lock.
struct TreeNode {
  int depth;
  uint64_t path;
  int next_move = 0;
  std::atomic<int> workers{0};  // threads that took part at this node's split point
};

std::atomic<int> splits{0};
std::atomic<int> most_workers{0};
std::atomic<int> handover_faults{0};
Value tree_beta = NO_BETA;
Position root_position;
Value root_value = 0;
// A leaf worth more than any other, and the count of leaves begun after the split point at
// the root was cut off (every thread below it should stop within the leaf it is at).
constexpr Value HOT_VALUE = 5000;
uint64_t hot_path = 0;  // 0: no hot leaf
std::atomic<bool> root_cut{false};
std::atomic<int> leaves_after_root_cut{0};
std::atomic<int> splits_below_root{0};
std::atomic<bool> root_split_open{false};
std::atomic<bool> root_was_split{false};  // in this round
std::atomic<int> opened_alone{0};         // split points published with nobody booked
// Work that a master waiting at its own split point did at the split point of a thread that
// is not one of its helpers there, but works for one of them further down.
std::atomic<int> helps_far_below{0};

Value leaf_value(uint64_t path) {
  if (path == hot_path) return HOT_VALUE;
  uint64_t x = path * 0x9E3779B97F4A7C15ull;
  x ^= x >> 29;
  return static_cast<Value>(x % 1000);
}

Value search_tree(Position& pos, int depth, uint64_t path);

// The node's moves from `node.next_move` on; returns the node's best value.
Value search_moves(Position& pos, TreeNode& node, Value best) {
  SearchThread& self = Threads.threads[pos.thread()];
  while (node.next_move < BRANCHING && best < tree_beta && !cutoff_above(self)) {
    const int m = node.next_move++;
    best = std::max(best, search_tree(pos, node.depth - 1, node.path * BRANCHING + m + 1));
    // After the first move, share the node when somebody is free; a refused split leaves
    // the remaining moves to this loop.
    const bool helper_free = m == 0 && any_helper_free(self);
    if (m == 0 && node.depth >= split_from && best < tree_beta &&
        (helper_free || node.depth >= open_alone_from)) {
      const bool at_root = node.depth == TREE_DEPTH;
      if (at_root) root_split_open = root_was_split = true;
      if (!at_root && root_split_open) ++splits_below_root;
      best = split(pos, nullptr, 0, tree_beta, best, node.depth, NO_MOVE, node.next_move,
                   reinterpret_cast<MoveSelector*>(&node), SPLIT_NON_PV, !helper_free);
      if (at_root) root_split_open = false;
      if (node.next_move == BRANCHING) {
        if (!helper_free) ++opened_alone;
        ++splits;
        int seen = most_workers;
        while (node.workers > seen && !most_workers.compare_exchange_weak(seen, node.workers)) {
        }
      }
    }
  }
  return best;
}

Value search_tree(Position& pos, int depth, uint64_t path) {
  if (depth == 0) {
    if (root_cut) ++leaves_after_root_cut;
    ++pos.nodes;
    volatile int work = 0;
    for (int i = 0; i < LEAF_WORK; ++i) work = work + i;
    return leaf_value(path);
  }
  TreeNode node{depth, path};
  return search_moves(pos, node, -VALUE_INFINITE);
}

// The split-point search of the tree: moves taken under the split point's lock, values
// merged unless a cut-off above makes them worthless.
void tree_split_point_search(SearchThread& t) {
  SplitPoint* sp = t.active_split;
  if (!sp || !sp->helpers[t.index]) {
    ++handover_faults;
    return;
  }
  TreeNode& node = *reinterpret_cast<TreeNode*>(sp->selector);
  ++node.workers;
  // While the owner works here, it keeps its flag at every split point above.
  const int waiting = t.split_count;
  if (waiting > 0 && sp->master_index != t.index &&
      !t.split_stack[waiting - 1].helpers[sp->master_index])
    ++helps_far_below;
  Position own;
  own.thread_index = t.index;
  own.nodes = 0;

  std::unique_lock<SpinLock> held(sp->lock);
  while (node.next_move < BRANCHING && sp->best_value < sp->beta && !cutoff_above(t)) {
    const int m = node.next_move++;
    ++sp->move_count;
    held.unlock();
    const Value v = search_tree(own, node.depth - 1, node.path * BRANCHING + m + 1);
    held.lock();
    if (v > sp->best_value && !cutoff_above(t)) {
      sp->best_value = v;
      sp->cutoff = v >= sp->beta;
      if (sp->cutoff && node.depth == TREE_DEPTH) root_cut = true;
    }
  }
  sp->helpers[t.index] = false;
  sp->nodes += own.nodes;
}

void tree_search() {
  root_position.nodes = 0;
  root_value = search_tree(root_position, TREE_DEPTH, 0);
}

// The whole tree searched by one thread without any pool.
Value sequential_value(Value beta, uint64_t& leaves) {
  Value best = -VALUE_INFINITE;
  uint64_t count = 0;
  struct Walk {
    Value beta;
    uint64_t& count;
    Value operator()(int depth, uint64_t path) {
      if (depth == 0) return ++count, leaf_value(path);
      Value b = -VALUE_INFINITE;
      for (int m = 0; m < BRANCHING && b < beta; ++m)
        b = std::max(b, (*this)(depth - 1, path * BRANCHING + m + 1));
      return b;
    }
  } walk{beta, count};
  best = walk(TREE_DEPTH, 0);
  leaves = count;
  return best;
}

struct TreeCase {
  const char* name;
  int threads;
  int max_per_split;
  bool sleeping;
  Value beta;
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class TreePool : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = pool_entry_points();
    stop_pool();
    start_pool(PoolEntryPoints{tree_search, tree_split_point_search, nullptr});
  }
  void TearDown() override {
    set_active_count(1);
    stop_pool();
    start_pool(saved_);
  }

 private:
  PoolEntryPoints saved_;
};

class ThreadedSplitTree : public TreePool, public ::testing::WithParamInterface<TreeCase> {};

// As the driver does for every search: the settings, the active threads woken, the root
// searched on thread 0, the helpers sent back to sleep.
void run_tree(const TreeCase& c) {
  Threads.max_helpers_per_split = c.max_per_split;
  Threads.sleep_when_idle = c.sleeping;
  set_active_count(c.threads);
  for (int i = 1; i < c.threads; ++i) wake(Threads.threads[i]);
  wait_for_main_idle();
  start_main_search();
  wait_for_main_idle();
  set_active_count(1);
}

TEST_P(ThreadedSplitTree, VisitsEveryLeafOnceAndFindsTheBest) {
  const TreeCase& c = GetParam();
  constexpr int ROUNDS = 10;
  tree_beta = c.beta;
  root_position.thread_index = 0;
  uint64_t leaves = 0;
  const Value expected = sequential_value(c.beta, leaves);
  splits = most_workers = handover_faults = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    run_tree(c);
    if (c.beta == NO_BETA) {
      ASSERT_EQ(root_position.nodes, leaves) << "round " << round;
      ASSERT_EQ(root_value, expected) << "round " << round;
    } else {
      ASSERT_GE(root_value, c.beta) << "round " << round;
    }
  }
  EXPECT_EQ(handover_faults, 0);
  EXPECT_LE(most_workers, c.max_per_split);
  if (c.threads == 1)
    EXPECT_EQ(splits, 0);
  else
    EXPECT_GT(splits, 0);
  for (const SearchThread& t : Threads.threads) {
    EXPECT_EQ(t.split_count, 0);
    EXPECT_FALSE(t.index != 0 && t.searching);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadedSplitTree,
    ::testing::Values(TreeCase{"one_thread", 1, 5, false, NO_BETA},
                      TreeCase{"two_threads", 2, 5, false, NO_BETA},
                      TreeCase{"four_threads_four_per_split", 4, 4, false, NO_BETA},
                      TreeCase{"four_sleeping", 4, 5, true, NO_BETA},
                      TreeCase{"eight_threads", 8, 8, false, NO_BETA},
                      TreeCase{"eight_sleeping", 8, 5, true, NO_BETA},
                      TreeCase{"thirty_two_sleeping", 32, 8, true, NO_BETA},
                      TreeCase{"cutoffs_four", 4, 5, false, 990},
                      TreeCase{"cutoffs_eight_sleeping", 8, 8, true, 990}),
    [](const ::testing::TestParamInfo<TreeCase>& row) { return std::string(row.param.name); });

class ThreadedSplitCutoff : public TreePool {};

// The root is split, and one of its later moves leads to a leaf above beta at the end of its
// subtree, found while the threads on the other root moves work at split points of their
// own below the root. Once the root's split point is cut off, every one of them must stop
// within the leaf it is at: the split points below must be linked to the root's.
TEST_F(ThreadedSplitCutoff, StopsEveryThreadBelow) {
  constexpr int ROUNDS = 20;
  constexpr int THREADS = 8;
  constexpr int HOT_ROOT_MOVE = 2;
  hot_path = HOT_ROOT_MOVE + 1;
  for (int d = 1; d < TREE_DEPTH; ++d) hot_path = hot_path * BRANCHING + BRANCHING;
  tree_beta = HOT_VALUE;
  root_position.thread_index = 0;
  int nested = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    root_cut = false;
    leaves_after_root_cut = splits_below_root = 0;
    run_tree(TreeCase{"cut", THREADS, 5, false, HOT_VALUE});
    ASSERT_EQ(root_value, HOT_VALUE) << "round " << round;
    ASSERT_TRUE(root_cut) << "round " << round;
    EXPECT_LE(leaves_after_root_cut, THREADS) << "round " << round;
    nested += splits_below_root;
  }
  EXPECT_GT(nested, 0) << "no split point below the root was ever open when it was cut";
  hot_path = 0;
  tree_beta = NO_BETA;
}

// Threads that fall idle join split points that are still open instead of waiting to be
// booked. Thread 2 is awake but left out of the bookings (the split only books threads below
// the active count, here 2), so that all its work comes from joining late, at the root and
// at the split points below it. Every leaf is still visited once, and a cut-off at the root
// still stops every thread below it, the late joiner included.
class ThreadedLateJoin : public TreePool {
 protected:
  static constexpr int AWAKE = 3;

  void run_with_late_joiner() {
    constexpr int BOOKED = 2;
    Threads.max_helpers_per_split = 8;
    Threads.sleep_when_idle = false;
    set_active_count(AWAKE);
    for (int i = 1; i < AWAKE; ++i) wake(Threads.threads[i]);
    Threads.active_count = BOOKED;
    wait_for_main_idle();
    const uint64_t before = Threads.late_joins;
    start_main_search();
    wait_for_main_idle();
    late_joins_ = Threads.late_joins - before;
    set_active_count(1);
  }

  // Rounds over the whole tree: each visits every leaf once and finds the sequential value.
  // Returns the late joins of all rounds.
  uint64_t search_whole_tree(int rounds) {
    uint64_t leaves = 0;
    const Value expected = sequential_value(NO_BETA, leaves);
    tree_beta = NO_BETA;
    uint64_t joins = 0;
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
      run_with_late_joiner();
      EXPECT_EQ(root_position.nodes, leaves) << "round " << round;
      EXPECT_EQ(root_value, expected) << "round " << round;
      joins += late_joins_;
    }
    return joins;
  }

  // Rounds in which a hot leaf cuts off the root: each stops every thread at once. The hot
  // leaf ends the last root move, so that the late joiner has time to sign on. Returns the
  // late joins of all rounds.
  uint64_t cut_off_at_the_root(int rounds) {
    constexpr int HOT_ROOT_MOVE = BRANCHING - 1;
    hot_path = HOT_ROOT_MOVE + 1;
    for (int d = 1; d < TREE_DEPTH; ++d) hot_path = hot_path * BRANCHING + BRANCHING;
    tree_beta = HOT_VALUE;
    uint64_t joins = 0;
    int root_splits = 0;
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
      root_cut = root_was_split = false;
      leaves_after_root_cut = 0;
      run_with_late_joiner();
      EXPECT_EQ(root_value, HOT_VALUE) << "round " << round;
      // The root is shared only when a helper is free after its first move (or when it is
      // opened alone); a helper still signing off from below may miss that moment, and then
      // the master searches the root's moves itself and nobody works below a cut-off there.
      if (root_was_split) {
        ++root_splits;
        EXPECT_TRUE(root_cut) << "round " << round;
      }
      EXPECT_LE(leaves_after_root_cut, AWAKE) << "round " << round;
      joins += late_joins_;
    }
    EXPECT_GT(root_splits, 0) << "the root was never shared";
    hot_path = 0;
    tree_beta = NO_BETA;
    return joins;
  }

  uint64_t late_joins_ = 0;
};

TEST_F(ThreadedLateJoin, VisitsEveryLeafOnceAndStopsBelowACutoff) {
  constexpr int ROUNDS = 10;
  Signals.stop = false;  // raised when the pool was last stopped; nobody joins a stopped search
  root_position.thread_index = 0;
  split_from = TREE_DEPTH - 1;
  most_workers = handover_faults = 0;
  EXPECT_GT(search_whole_tree(ROUNDS), 0u);
  EXPECT_EQ(handover_faults, 0);
  EXPECT_GT(cut_off_at_the_root(ROUNDS), 0u);
  split_from = SPLIT_DEPTH;
  for (const SearchThread& t : Threads.threads) EXPECT_EQ(t.split_count, 0);
}

// A busy thread publishes its nodes for threads that fall idle later: thread 2, left out of
// the bookings, gets work only by joining them, above the nodes where the other two work.
// Every leaf is still visited once, and a cut-off at the root still stops every thread.
TEST_F(ThreadedLateJoin, AtNodesPublishedWhileEveryHelperWasBusy) {
  constexpr int ROUNDS = 10;
  Signals.stop = false;
  root_position.thread_index = 0;
  open_alone_from = SPLIT_DEPTH;
  handover_faults = opened_alone = 0;
  EXPECT_GT(search_whole_tree(ROUNDS), 0u);
  EXPECT_GT(opened_alone, 0);
  cut_off_at_the_root(ROUNDS);
  EXPECT_EQ(handover_faults, 0);
  open_alone_from = NEVER;
  for (const SearchThread& t : Threads.threads) EXPECT_EQ(t.split_count, 0);
}

// A master whose own moves are done works for the helpers of its helpers too: at their open
// split points and where they book it, however far below its own split point. Every leaf
// is still visited once, and a cut-off at the root still stops every thread.
TEST_F(ThreadedLateJoin, MastersHelpTheirHelpersHelpers) {
  constexpr int ROUNDS = 10;
  // It takes a master that has finished its moves while a thread that joined below it has
  // a split point open: not in every round, and seldom unless each awake thread has a
  // processor of its own.
  constexpr int MOST_ROUNDS = 400;
  Signals.stop = false;
  root_position.thread_index = 0;
  open_alone_from = SPLIT_DEPTH;
  handover_faults = helps_far_below = 0;
  search_whole_tree(ROUNDS);
  const bool parallel = available_processors() >= AWAKE;
  for (int round = ROUNDS; parallel && round < MOST_ROUNDS && helps_far_below == 0 && !HasFailure();
       ++round)
    search_whole_tree(1);
  cut_off_at_the_root(ROUNDS);
  EXPECT_EQ(handover_faults, 0);
  open_alone_from = NEVER;
  for (const SearchThread& t : Threads.threads) EXPECT_EQ(t.split_count, 0);
  // Threads that share a processor run in turns of milliseconds: the master is hardly ever
  // waiting while a helper's helper has a split point open.
  if (!parallel && helps_far_below == 0) GTEST_SKIP() << "fewer processors than threads";
  EXPECT_GT(helps_far_below, 0);
}

// A split that cannot be made changes nothing and books nobody.
struct RefusedCase {
  const char* name;
  int split_points_in_use;
  int active;
  bool helpers_busy;
  bool open_alone = false;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class ThreadedRefusedSplit : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ThreadedRefusedSplit, LeavesTheNodeToItsOwner) {
  const RefusedCase& c = GetParam();
  SearchThread& master = Threads.threads[0];
  Threads.active_count = c.active;
  Threads.max_helpers_per_split = 8;
  master.split_count = c.split_points_in_use;
  master.searching = true;  // as every master is while it searches its node
  for (int i = 1; i < c.active; ++i) Threads.threads[i].searching = c.helpers_busy;
  Position pos;
  pos.thread_index = 0;
  pos.nodes = 0;
  EXPECT_EQ(any_helper_free(master), c.active > 1 && !c.helpers_busy);
  const Value v = split(pos, nullptr, 10, 50, 17, 20, NO_MOVE, 1, nullptr, SPLIT_PV, c.open_alone);
  EXPECT_EQ(v, 17);
  EXPECT_EQ(master.split_count, c.split_points_in_use);
  EXPECT_EQ(master.active_split, nullptr);
  EXPECT_EQ(pos.nodes, 0u);
  for (int i = 1; i < MAX_SEARCH_THREADS; ++i) {
    EXPECT_EQ(Threads.threads[i].searching, i < c.active && c.helpers_busy) << i;
    EXPECT_EQ(Threads.threads[i].active_split, nullptr) << i;
    Threads.threads[i].searching = false;
  }
  master.split_count = 0;
  master.searching = false;
  Threads.active_count = 1;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadedRefusedSplit,
    ::testing::Values(
        RefusedCase{"all_eight_split_points_in_use", SPLIT_POINTS_PER_THREAD, 4, false},
        RefusedCase{"one_thread", 0, 1, false}, RefusedCase{"every_helper_busy", 0, 4, true},
        RefusedCase{"published_alone_in_a_kept_split_point",
                    SPLIT_POINTS_PER_THREAD - SPLIT_POINTS_KEPT_FOR_HELPERS, 4, true, true}),
    [](const ::testing::TestParamInfo<RefusedCase>& row) { return std::string(row.param.name); });

// Three nested split points, outermost first: a <- b <- c.
struct CutoffCase {
  int working_at;  // -1: none, else 0 (a), 1 (b), 2 (c)
  int cut_at;      // -1: none
  bool expected;
};

TEST(SplitPoints, CutoffAboveLooksUpTheChainOnly) {
  const CutoffCase cases[] = {{-1, -1, false}, {2, -1, false}, {2, 0, true}, {2, 2, true},
                              {1, 2, false},   {0, 0, true},   {0, 1, false}};
  for (const CutoffCase& c : cases) {
    SplitPoint chain[3];
    chain[1].parent = &chain[0];
    chain[2].parent = &chain[1];
    if (c.cut_at >= 0) chain[c.cut_at].cutoff = true;
    SearchThread t;
    t.active_split = c.working_at >= 0 ? &chain[c.working_at] : nullptr;
    EXPECT_EQ(cutoff_above(t), c.expected) << c.working_at << " " << c.cut_at;
  }
}

// The moves each thread took from a list of moves 1 to `listed`, with their numbers: every
// move went to exactly one thread, numbered after the `before` moves the node searched before
// it split, and each thread got its moves in list order.
void expect_each_move_taken_once(const std::vector<std::vector<std::pair<Move, int>>>& taken,
                                 int listed, int before, int round) {
  std::vector<int> times(listed + 1, 0);
  for (const auto& mine : taken) {
    int last = 0;
    for (const auto& [m, number] : mine) {
      ASSERT_TRUE(m >= 1 && m <= listed) << "round " << round;
      ++times[m];
      EXPECT_EQ(number, before + m) << "round " << round;
      EXPECT_GT(number, last) << "each thread gets the moves in list order";
      last = number;
    }
  }
  for (int m = 1; m <= listed; ++m) ASSERT_EQ(times[m], 1) << "move " << m << " round " << round;
}

// Threads taking the listed moves of one split point at the same time: every move goes to
// exactly one of them, numbered after the moves the node searched before it split, and the
// node's count stops at its last move however often the threads come back for more.
TEST(ThreadedSplitList, HandsEachListedMoveOutOnceInOrder) {
  constexpr int THREADS = 8, LISTED = 200, SEARCHED_BEFORE = 3, ROUNDS = 20;
  for (int round = 0; round < ROUNDS; ++round) {
    SplitPoint sp;
    for (int i = 0; i < LISTED; ++i) sp.moves[i] = i + 1;
    sp.listed = LISTED;
    sp.listed_from = SEARCHED_BEFORE;
    sp.move_count = SEARCHED_BEFORE;
    std::vector<std::vector<std::pair<Move, int>>> taken(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
      threads.emplace_back([&sp, &mine = taken[t]] {
        int number = 0;
        for (Move m; (m = take_split_move(sp, number)) != NO_MOVE;) mine.emplace_back(m, number);
        // Asked again once the list is used up, the split point still has nothing.
        if (take_split_move(sp, number) != NO_MOVE) mine.emplace_back(NO_MOVE, number);
      });
    for (std::thread& t : threads) t.join();
    expect_each_move_taken_once(taken, LISTED, SEARCHED_BEFORE, round);
    EXPECT_EQ(sp.move_count, SEARCHED_BEFORE + LISTED);
  }
}

// The list still growing: the thread that makes it adds the moves one by one while the
// others already take them. A taker that finds every listed move taken waits for the next
// one instead of leaving, so that each taker leaves only once the list is complete; every
// move still goes to exactly one taker, in list order, with its number among the node's
// moves.
TEST(ThreadedSplitList, HandsOutMovesWhileTheListGrows) {
  constexpr int TAKERS = 7, LISTED = 200, SEARCHED_BEFORE = 3, ROUNDS = 20;
  for (int round = 0; round < ROUNDS; ++round) {
    SplitPoint sp;
    sp.listed_from = SEARCHED_BEFORE;
    sp.move_count = SEARCHED_BEFORE;
    sp.list_growing = true;
    std::vector<std::vector<std::pair<Move, int>>> taken(TAKERS);
    std::vector<int> listed_when_leaving(TAKERS, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < TAKERS; ++t)
      threads.emplace_back([&sp, &mine = taken[t], &left = listed_when_leaving[t]] {
        int number = 0;
        for (Move m; (m = take_split_move(sp, number)) != NO_MOVE;) mine.emplace_back(m, number);
        left = sp.listed;
      });
    for (int i = 0; i < LISTED; ++i) {
      sp.moves[i] = i + 1;
      sp.listed.store(i + 1, std::memory_order_release);
      // Now and then the takers catch up with the list and must wait for it.
      if (i % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    sp.list_growing.store(false, std::memory_order_release);
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < TAKERS; ++t)
      EXPECT_EQ(listed_when_leaving[t], LISTED) << "taker " << t << " left early, round " << round;
    expect_each_move_taken_once(taken, LISTED, SEARCHED_BEFORE, round);
    EXPECT_EQ(sp.move_count, SEARCHED_BEFORE + LISTED);
  }
}

// Once the last move of a finished list is handed out the split point takes no more
// joiners: one arriving then would find nothing to search. While the list still grows, or
// moves remain, it stays open.
TEST(SplitPoints, ClosesToJoinersWithItsLastMove) {
  constexpr Depth OPEN = 10;
  SplitPoint sp;
  for (int i = 0; i < 3; ++i) sp.moves[i] = i + 1;
  sp.listed = 2;
  sp.list_growing = true;
  sp.open_depth = OPEN;
  int number = 0;
  ASSERT_EQ(take_split_move(sp, number), 1);
  ASSERT_EQ(take_split_move(sp, number), 2);
  EXPECT_EQ(sp.open_depth, OPEN) << "more moves may follow";
  sp.listed = 3;
  sp.list_growing = false;
  ASSERT_EQ(take_split_move(sp, number), 3);
  EXPECT_EQ(sp.open_depth, 0);
  EXPECT_EQ(take_split_move(sp, number), NO_MOVE);
}

struct HelpCase {
  const char* what;
  bool searching;
  int split_points;     // of the candidate helper, all waiting for their helpers
  int master_helps_at;  // which of them counts the master among its helpers; -1: none
  bool can;
};

TEST(SplitPoints, CanHelpOnlyWhenFreeOrHelpingItsOwnHelper) {
  const HelpCase cases[] = {
      {"busy", true, 0, -1, false},
      {"free", false, 0, -1, true},
      {"waiting, master is its helper", false, 1, 0, true},
      {"waiting, master is a stranger", false, 1, -1, false},
      {"waiting, master helps an outer split point only", false, 2, 0, false},
      {"waiting, master helps the innermost", false, 2, 1, true},
  };
  for (const HelpCase& c : cases) {
    SearchThread candidate, master;
    candidate.index = 1;
    master.index = 5;
    candidate.searching = c.searching;
    candidate.split_count = c.split_points;
    if (c.master_helps_at >= 0) candidate.split_stack[c.master_helps_at].helpers[5] = true;
    EXPECT_EQ(can_help(candidate, master), c.can) << c.what;
  }
}

// A waiting thread helps a master that is not its helper when the master works further down
// for one: the master's chain of split points leads to the split point the thread waits at.
TEST(SplitPoints, CanHelpAMasterThatWorksBelowItsSplitPoint) {
  struct ChainCase {
    const char* what;
    int chain_to;  // the candidate's split point the master's chain leads to; -1: elsewhere
    bool can;
  };
  const ChainCase cases[] = {
      {"below the split point it waits at", 1, true},
      {"below an outer split point only", 0, false},
      {"elsewhere", -1, false},
  };
  for (const ChainCase& c : cases) {
    SearchThread candidate, master, stranger;
    candidate.index = 1;
    master.index = 5;
    candidate.split_count = 2;
    SplitPoint helpers_node, masters_node;
    helpers_node.parent =
        c.chain_to >= 0 ? &candidate.split_stack[c.chain_to] : &stranger.split_stack[0];
    masters_node.parent = &helpers_node;
    master.active_split = &masters_node;
    EXPECT_EQ(can_help(candidate, master), c.can) << c.what;
  }
}

}  // namespace
