// Endgame tablebases: the Syzygy win/draw/loss and distance-to-zeroing tables of up to seven
// pieces, opened from the folders of "SyzygyPath" and probed through the system's Fathom
// library. Built without that library, nothing is ever loaded and every probe fails.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "core/types.h"

class Position;

// A won table position scores below every mate the search can find (VALUE_MATE_BOUND and
// up) and above every evaluation, less one point per ply from the root so that the nearer
// conversion is preferred.
constexpr Value VALUE_TABLEBASE_WIN = VALUE_MATE_BOUND - PLY_LIMIT;
static_assert(VALUE_TABLEBASE_WIN - PLY_LIMIT > VALUE_DECISIVE + 4 * QUEEN_VALUE_EG);

// Win, draw or loss for the side to move, after the fifty-move choice: a cursed win or a
// blessed loss counts as a draw when the rule counts, as a win or loss otherwise.
enum TableResult : int { TABLE_LOSS = -1, TABLE_DRAW = 0, TABLE_WIN = 1 };

// What the search uses, fixed for one search by configure_tablebase_search on the thread
// that starts it: probe_limit 0 turns the probes off (no tables, or "SyzygyProbeLimit" 0).
struct TablebaseSearch {
  int probe_limit = 0;    // most pieces probed: "SyzygyProbeLimit", at most the largest table
  Depth probe_depth = 0;  // least remaining depth of a probe, half-plies
  bool fifty_move_rule = true;
};

extern TablebaseSearch TablebaseInSearch;
// Successful probes of the running search, all threads together.
extern std::atomic<uint64_t> TablebaseHits;

// Whether the engine was built with the tablebase library (its options exist only then).
bool tablebases_supported();
// Pieces of the largest table loaded; 0 when none is.
int tablebase_largest();

// "SyzygyPath" has a new value: the tables are opened now, or, while a search runs, when it
// ends. One "info string" line goes to out when there is something to say.
void tablebase_path_changed(const std::string& path, std::ostream& out);
// A search starts (on the command thread): a path set meanwhile waits for its end. Reads the
// probe options into TablebaseInSearch and clears the hit count.
void tablebase_search_begins();
// The search has ended (on its own thread, after "bestmove"): a waiting path is opened now,
// its line written to out.
void tablebase_search_ends(std::ostream& out);

// Win/draw/loss of a position whose last move was a capture or a pawn move, without castling
// rights; false when the tables cannot say (too many pieces, no table, checkmate, castling).
// Safe from every search thread at once.
bool probe_win_draw_loss(const Position& pos, TableResult& result);

// Root ranks, higher is better. A cursed win is won but drawn by the fifty-move rule; a
// blessed loss is lost but saved by it.
enum RootRank : int {
  ROOT_LOSS = 0,
  ROOT_BLESSED_LOSS = 1,
  ROOT_DRAW = 2,
  ROOT_CURSED_WIN = 3,
  ROOT_WIN = 4
};

// The tables' verdict on one root move.
struct RootMoveRank {
  Move move;
  int rank;  // a RootRank
  int dtz;   // plies to the next capture or pawn move along the best line after this move
};

// Ranks the root moves by the distance-to-zeroing tables with the position's fifty-move count;
// with the fifty-move rule off a cursed win ranks as a win and a blessed loss as a loss.
// False when the position is not in the tables (then ranks is untouched). Only while no
// other thread probes.
bool rank_root_moves(const Position& pos, RootMoveRank* ranks, int count, bool fifty_move_rule);
