// Stand-in for the search driver until the search lands: the calls the command loop and
// the benchmark make into it.
#pragma once

#include <cstdint>

#include "core/search_limits.h"

class Position;

// Starts a search of the position on thread 0 and returns at once.
void begin_search(const Position& pos, const SearchLimits& limits, const SearchMoves& moves);
// The nodes of the last search that ended, all threads together.
uint64_t last_search_nodes();
// The transposition table's size in megabytes; false (table kept) when it cannot be had.
bool resize_table(int megabytes);
void clear_table();
