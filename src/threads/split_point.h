// Split points: a node whose remaining moves several threads search together, published by
// its owner (the master) for idle helpers.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/types.h"
#include "threads/sync.h"

class Position;
struct SearchFrame;
class MoveSelector;

enum SplitNodeType : int { SPLIT_ROOT = 0, SPLIT_PV = 1, SPLIT_NON_PV = 2 };

// One shared node, on cache lines of its own.
//   1. What every thread below reads at every move: the fields the master writes before
//      any helper is booked (read only afterwards), the parent link that cutoff_above
//      walks, and the cut-off flag, raised at most once.
//   2. What the threads share while they work: the lock, taken to list the moves, to
//      merge a value that beats the node's best and to sign off; the count of moves handed
//      out, raised without the lock by each thread that takes one; alpha and the best
//      value, written under the lock and read without it to decide whether a value needs
//      merging at all.
//   3. The helpers' flags, set when a thread is booked or joins and cleared when it is
//      done, and the depth at which the split point takes late joiners; read without the
//      lock by the waiting master and by idle threads looking for a split point to join.
//   4. The node's remaining moves, listed once, legal and in the selector's order, by the
//      first thread to work here; read only afterwards. A thread takes the next one by
//      raising move_count, so handing out a move costs no lock and no selector call.
struct alignas(CACHE_LINE) SplitPoint {
  SplitPoint* parent = nullptr;
  Position* position = nullptr;
  MoveSelector* selector = nullptr;
  SearchFrame* frame = nullptr;
  Depth depth = 0;
  Value beta = 0;
  int node_type = SPLIT_NON_PV;
  int master_index = 0;  // the thread that owns the split point and waits at it
  Move threat_move = 0;
  std::atomic<bool> cutoff{false};

  alignas(CACHE_LINE) SpinLock lock;
  uint64_t nodes = 0;
  std::atomic<Value> alpha{0};
  std::atomic<Value> best_value{0};
  std::atomic<int> move_count{0};
  int joined = 0;  // threads that have worked here, the master included
  // Moves in the list, -1 until it is made (under `lock`), and the node's move count when
  // it was made: list entry i is the node's move number listed_from + i + 1.
  int listed = -1;
  int listed_from = 0;

  alignas(CACHE_LINE) std::atomic<bool> helpers[THREAD_RECORDS] = {};
  // The node's remaining depth while an idle thread may still join; 0 once the node has no
  // move left to hand out or its master has left. Raised when the split is made, cleared
  // under `lock`; a thread joins only under `lock` while it is set.
  std::atomic<Depth> open_depth{0};

  alignas(CACHE_LINE) Move moves[MOVE_LIST_SIZE];
};

// The split point has no move left to hand out: no thread joins it any more.
inline void close_to_joiners(SplitPoint& sp) { sp.open_depth.store(0, std::memory_order_relaxed); }

// The next of the split point's listed moves, and its number among the node's moves in
// move_count; NO_MOVE once every listed move has been handed out. Taking a move only raises
// the shared count, so the threads of a split point never wait for each other here. The
// list is made before the caller's first take.
inline Move take_split_move(SplitPoint& sp, int& move_count) {
  int taken = sp.move_count.load(std::memory_order_relaxed);
  do {
    if (taken - sp.listed_from >= sp.listed) return NO_MOVE;
  } while (!sp.move_count.compare_exchange_weak(taken, taken + 1, std::memory_order_relaxed));
  move_count = taken + 1;
  return sp.moves[taken - sp.listed_from];
}

static_assert(sizeof(SplitPoint) % CACHE_LINE == 0, "a split point shares no cache line");
