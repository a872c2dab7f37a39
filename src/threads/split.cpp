// Split points: publishing a node for idle helpers, the test of which threads may help, and
// the cut-off test of the threads working below a split point.
#include "position/position.h"
#include "threads/thread_pool.h"

namespace {

// No chain of split points is longer than all of them together; a chain read while its
// split points are being filled anew is given up after that many links.
constexpr int LONGEST_CHAIN = THREAD_RECORDS * SPLIT_POINTS_PER_THREAD;

// Whether sp lies below the split point `above` (or is it): its parent chain leads there.
// The chain of a split point in use stays fixed while the caller holds its lock, and so
// does a thread's own chain for that thread; read otherwise, the answer is only a guess.
bool descends_from(const SplitPoint& sp, const SplitPoint* above) {
  const SplitPoint* p = &sp;
  for (int links = 0; p && links < LONGEST_CHAIN; ++links) {
    if (p == above) return true;
    p = p->parent.load(std::memory_order_relaxed);
  }
  return false;
}

}  // namespace

bool can_help(const SearchThread& t, const SearchThread& master) {
  if (t.searching) return false;
  // A thread waiting at its own split point may only help a thread that works for that
  // split point, one of its helpers or a helper's helper however far down: the work it
  // takes then ends before its own helpers can need it back. The master's chain is its
  // own, fixed while it asks.
  const int used = t.split_count;
  if (used == 0) return true;
  const SplitPoint& waiting_at = t.split_stack[used - 1];
  if (waiting_at.helpers[master.index]) return true;
  const SplitPoint* below = master.active_split.load(std::memory_order_relaxed);
  return below && descends_from(*below, &waiting_at);
}

// The master never helps itself: a search run alone on a thread outside the pool (think)
// would otherwise find its own idle record free and try to split at every node.
bool any_helper_free(const SearchThread& master) {
  const int active = Threads.active_count;
  for (int i = 0; i < active; ++i)
    if (i != master.index && can_help(Threads.threads[i], master)) return true;
  return false;
}

bool cutoff_above(const SearchThread& thread) {
  for (const SplitPoint* sp = thread.active_split; sp;
       sp = sp->parent.load(std::memory_order_relaxed))
    if (sp->cutoff) return true;
  return false;
}

namespace {

// The open split point of greatest remaining depth among the owners' stacks. A waiting
// master looks only below its own split point: at its helpers' split points and at those
// of the threads that help them, however far down, since all of them work for its node.
SplitPoint* deepest_open(SearchThread& self, const SplitPoint* waiting_at) {
  SplitPoint* best = nullptr;
  Depth best_depth = 0;
  const int active = Threads.active_count;
  for (int i = 0; i < active; ++i) {
    if (i == self.index) continue;
    for (SplitPoint& sp : Threads.threads[i].split_stack) {
      const Depth d = sp.open_depth.load(std::memory_order_relaxed);
      if (d > best_depth && (!waiting_at || descends_from(sp, waiting_at))) {
        best = &sp;
        best_depth = d;
      }
    }
  }
  return best;
}

}  // namespace

bool join_open_split(SearchThread& self, const SplitPoint* waiting_at) {
  if (Signals.stop) return false;
  SplitPoint* const sp = deepest_open(self, waiting_at);
  if (!sp) return false;

  // Under the split lock nobody books this thread meanwhile; under the split point's lock
  // its moves, its workers and its chain stay as they are while the thread signs on.
  const std::lock_guard<SpinLock> booking(Threads.split_lock);
  if (self.searching) return true;
  const std::lock_guard<SpinLock> held(sp->lock);
  if (sp->open_depth.load(std::memory_order_acquire) == 0 || sp->cutoff ||
      (waiting_at && !descends_from(*sp, waiting_at)))
    return false;
  sp->helpers[self.index] = true;
  if (++sp->joined >= Threads.max_helpers_per_split) close_to_joiners(*sp);
  self.active_split = sp;
  self.searching = true;
  Threads.late_joins.fetch_add(1, std::memory_order_relaxed);
  return true;
}

Value split(Position& pos, SearchFrame* frame, Value alpha, Value beta, Value best_value,
            Depth depth, Move threat_move, int move_count, MoveSelector* selector, int node_type,
            bool open_alone) {
  SearchThread& master = Threads.threads[pos.thread()];
  const int used = master.split_count;
  if (used >= SPLIT_POINTS_PER_THREAD) return best_value;
  open_alone = open_alone && used < SPLIT_POINTS_PER_THREAD - SPLIT_POINTS_KEPT_FOR_HELPERS;

  // 1. Fill the next free split point of the master. No other thread reads it before it is
  //    booked below; the booking under the split lock publishes these fields, so they are
  //    written without ordering of their own.
  SplitPoint& sp = master.split_stack[used];
  sp.parent.store(master.active_split, std::memory_order_relaxed);
  sp.position = &pos;
  sp.depth = depth;
  sp.beta = beta;
  sp.node_type = node_type;
  sp.master_index = master.index;
  sp.threat_move = threat_move;
  sp.selector = selector;
  sp.frame = frame;
  sp.nodes.store(0, std::memory_order_relaxed);
  sp.alpha.store(alpha, std::memory_order_relaxed);
  sp.best_value.store(best_value, std::memory_order_relaxed);
  sp.move_count.store(move_count, std::memory_order_relaxed);
  sp.list_state.store(LIST_NOT_MADE, std::memory_order_relaxed);
  sp.listed.store(0, std::memory_order_relaxed);
  sp.list_growing.store(false, std::memory_order_relaxed);
  sp.joined = 0;
  sp.cutoff.store(false, std::memory_order_relaxed);
  for (auto& flag : sp.helpers) flag.store(false, std::memory_order_relaxed);

  // 2. Book helpers, at most the split limit counting the master. A helper sees its
  //    split point before it sees that it has work.
  int booked = 0;
  {
    const std::lock_guard<SpinLock> held(Threads.split_lock);
    const int active = Threads.active_count;
    const int limit = Threads.max_helpers_per_split;
    for (int i = 0; i < active && 1 + booked < limit; ++i) {
      SearchThread& t = Threads.threads[i];
      if (i == master.index || !can_help(t, master)) continue;
      sp.helpers[i] = true;
      t.active_split = &sp;
      t.searching = true;
      ++booked;
      if (Threads.sleep_when_idle) wake(t);
    }
    if (booked > 0 || open_alone) {
      sp.helpers[master.index] = true;
      sp.joined = 1 + booked;
      // Threads that fall idle later may join while moves are left and there is room.
      if (sp.joined < limit) sp.open_depth.store(depth, std::memory_order_release);
      master.active_split = &sp;
      master.split_count = used + 1;
    }
  }
  // With nobody to share the node, the master searches on alone.
  if (booked == 0 && !open_alone) return best_value;

  // 3. The master searches at its split point like its helpers, then waits for them,
  //    possibly helping them at their own split points meanwhile.
  wait_for_helpers(master, sp);

  // 4. Back at the node: the split point is free again and its nodes count for the master.
  {
    const std::lock_guard<SpinLock> held(Threads.split_lock);
    master.searching = true;
    master.split_count = used;
  }
  master.active_split = sp.parent.load(std::memory_order_relaxed);
  pos.nodes += sp.nodes.load(std::memory_order_relaxed);
  return sp.best_value.load();
}
