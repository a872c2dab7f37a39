// Search tables: late-move reductions, futility margins and futility move counts, computed
// once at start-up so that the node code only indexes them.
#pragma once

#include <cstdint>

#include "core/types.h"

// Reductions in half-plies by [node kind][depth in plies][move count]; row and column 0
// stay 0. Node kind 0 is a principal-variation node, 1 a null-window node.
extern int8_t LateMoveReduction[2][64][64];
// Futility margin by [depth in half-plies 1..15][move count 0..63]; row 0 stays 0.
extern int FutilityMarginTable[16][64];
// Move count from which quiet moves are pruned, by depth in half-plies 0..31.
extern int PruningMoveCounts[32];

constexpr int REDUCTION_PV = 0;
constexpr int REDUCTION_NON_PV = 1;
// From this predicted depth on, value pruning never applies.
constexpr Depth FUTILITY_DEPTH_LIMIT = 14;
constexpr Value FUTILITY_MARGIN_NONE = 2 * VALUE_INFINITE;

// Fills the three tables; reads nothing else.
void build_search_tables();

inline Depth reduction(int kind, Depth depth, int move_count) {
  const int d = depth / DEPTH_PER_PLY;
  return LateMoveReduction[kind][d < 63 ? d : 63][move_count < 63 ? move_count : 63];
}

// The margin by which a quiet move at the given predicted depth may still raise the score.
inline Value futility_margin_at(Depth depth, int move_count) {
  if (depth >= FUTILITY_DEPTH_LIMIT) return FUTILITY_MARGIN_NONE;
  return FutilityMarginTable[depth > 1 ? depth : 1][move_count < 63 ? move_count : 63];
}

inline int pruning_move_count(Depth depth) {
  return depth < 32 ? PruningMoveCounts[depth] : MOVE_LIST_SIZE;
}

inline Value razoring_margin(Depth depth) { return 512 + 16 * depth; }
