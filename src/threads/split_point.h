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

// One shared node, on three cache lines of its own.
//   1. What every thread below reads at every move: the fields the master writes before
//      any helper is booked (read only afterwards), the parent link that cutoff_above
//      walks, and the cut-off flag, raised at most once.
//   2. What the threads write under `lock` each time they take a move or report a value.
//      alpha is an atomic: it is also re-read without the lock each time a thread forms a
//      search window.
//   3. The helpers' flags, set when a thread is booked or joins and cleared when it is
//      done, and the depth at which the split point takes late joiners; read without the
//      lock by the waiting master and by idle threads looking for a split point to join.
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
  Value best_value = 0;
  int move_count = 0;
  int joined = 0;  // threads that have worked here, the master included

  alignas(CACHE_LINE) std::atomic<bool> helpers[THREAD_RECORDS] = {};
  // The node's remaining depth while an idle thread may still join; 0 once the node has no
  // move left to hand out or its master has left. Raised when the split is made, cleared
  // under `lock`; a thread joins only under `lock` while it is set.
  std::atomic<Depth> open_depth{0};
};

// The split point has no move left to hand out: no thread joins it any more.
inline void close_to_joiners(SplitPoint& sp) { sp.open_depth.store(0, std::memory_order_relaxed); }

static_assert(sizeof(SplitPoint) == 3 * CACHE_LINE, "a split point fills three cache lines");
