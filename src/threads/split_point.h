// Split points: a node whose remaining moves several threads search together, published by
// its owner (the master) for idle helpers.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/types.h"

class Position;
struct SearchFrame;
class MoveSelector;

enum SplitNodeType : int { SPLIT_ROOT = 0, SPLIT_PV = 1, SPLIT_NON_PV = 2 };

// One shared node. The fields above `lock` are written by the master before any helper is
// booked and only read afterwards; the fields below it are written under `lock`. The flags
// and alpha are atomics: they are also read without the lock (alpha each time a thread
// forms a search window, the flags at every move of every node below).
struct SplitPoint {
  SplitPoint* parent = nullptr;
  Position* position = nullptr;
  Depth depth = 0;
  Value beta = 0;
  int node_type = SPLIT_NON_PV;
  int master = 0;
  Move threat_move = 0;
  MoveSelector* selector = nullptr;
  SearchFrame* frame = nullptr;

  std::mutex lock;
  uint64_t nodes = 0;
  std::atomic<Value> alpha{0};
  Value best_value = 0;
  int move_count = 0;
  std::atomic<bool> cutoff{false};
  std::atomic<bool> helpers[THREAD_RECORDS] = {};
};
