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
//   3. The helpers' flags, set when a thread is booked and cleared when it is done; read
//      without the lock by the waiting master and by threads looking for a split to join.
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

  alignas(CACHE_LINE) std::atomic<bool> helpers[THREAD_RECORDS] = {};
};

static_assert(sizeof(SplitPoint) == 3 * CACHE_LINE, "a split point fills three cache lines");
