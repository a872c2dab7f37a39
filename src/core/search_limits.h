// Search limits: what a "go" command asks of the search (clock, fixed limits, pondering)
// and the optional set of root moves to search.
#pragma once

#include <cstdint>
#include <set>

#include "core/types.h"

// Filled by "go" from the words of the line; every field is 0 when not given. Time
// management applies exactly when movetime, depth, nodes and infinite are all 0.
struct SearchLimits {
  int32_t time = 0;       // ms left on the clock of the side to move
  int32_t inc = 0;        // increment per move of the side to move, ms
  int32_t movestogo = 0;  // moves until the next time control
  int32_t movetime = 0;   // fixed thinking time for this move, ms
  int32_t depth = 0;      // plies
  int32_t nodes = 0;
  int32_t infinite = 0;  // 1: search until "stop"
  int32_t ponder = 0;    // 1: ponder search; cleared by "ponderhit"
};

// Root moves named after "searchmoves"; a word that is no legal move adds NO_MOVE, which
// matches no root move. Empty when the whole root is to be searched.
using SearchMoves = std::set<Move>;
