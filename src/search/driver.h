// Search driver: hands a "go" to the main search thread, prepares each search (budget,
// tables, options, threads), runs it and answers "bestmove"; and the table operations the
// command loop uses between searches.
#pragma once

#include <cstdint>

#include "core/search_limits.h"
#include "core/types.h"

class Position;

// The limits of the running search, copied when it starts. "depth" is kept within
// 0 (none) .. PLY_LIMIT; a negative depth reads as 1.
extern SearchLimits SearchLimitsInForce;

// Starts a search of the position on thread 0 and returns once it is handed over. Waits
// for a running search to end first. The search keeps its own copy of the position and of
// the game history it needs for repetitions, and reads every option here, once.
void begin_search(const Position& pos, const SearchLimits& limits, const SearchMoves& moves);
// The same search run to its end on the calling thread, alone (one thread, no pondering or
// waiting for "stop"), for tests and tools. Must not overlap a search of the pool.
void think(const Position& pos, const SearchLimits& limits, const SearchMoves& moves);
// The body of thread 0 for one search: the search and its "bestmove" line.
void run_search();

// The root position of the current (or last) search, with its own game history.
const Position& search_root();

// The nodes of the last search that ended, all threads together.
uint64_t last_search_nodes();
// Sizes the table (megabytes); false when the storage cannot be had, and the old table is
// kept. Only while no search runs.
bool resize_table(int megabytes);
// Empties the table. Only while no search runs.
void clear_table();

// The opening book's move for the root position, NO_MOVE when it has none.
Move probe_book(const Position& root);
