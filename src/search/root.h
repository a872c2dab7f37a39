// Root of the search: the root candidates with their scores and principal variations, the
// iterative-deepening loop with aspiration windows and MultiPV, the "info" lines, the
// weakened play of "Skill Level", and the principal variation's round trip through the table.
#pragma once

#include <string>

#include "core/random.h"
#include "core/types.h"

class Position;

// Room for a principal variation of up to PLY_LIMIT moves and its terminating NO_MOVE.
constexpr int PV_CAPACITY = PLY_LIMIT + 2;

// One legal root move. score is -VALUE_INFINITE until searched in the current iteration,
// and for a move that did not raise alpha.
struct RootCandidate {
  Value score;
  Value prev_score;
  Move pv[PV_CAPACITY];  // pv[0] is the root move; ends with NO_MOVE
};

// The root moves of the running search, rebuilt for every "go" (in generation order) and
// kept sorted by score as iterations finish. Owned by the main search thread; threads at a
// root split point change it only under that split point's lock.
struct RootCandidateList {
  RootCandidate list[MOVE_LIST_SIZE];
  int count = 0;

  void clear() { count = 0; }
  void add(Move m);
  // The candidate of root move m, or nullptr.
  RootCandidate* find(Move m);
  // Whether m is the root move of a candidate from index first on.
  bool contains_from(Move m, int first) const;
  // Stable insertion sort of [first, last) by score, highest first.
  void sort(int first, int last);
};

extern RootCandidateList RootCandidates;

// Search-wide state of the iteration loop, read by the root search and the root split
// points. Set from the options when a search starts.
struct RootState {
  int requested_lines = 1;  // "MultiPV"
  int line_count = 1;       // lines searched: raised to 4 for a weakened skill level
  int line_index = 0;       // the line being searched
  int pv_changes = 0;       // best-move changes in this iteration (single-line searches)
  int skill_level = 20;
  bool skill_limited = false;
  int thread_count = 1;  // threads taking part, for the selective depth
  bool use_log = false;
  std::string log_file;
  // The endgame tables' score of the root position, shown in place of the search's own
  // unless the search finds a mate; VALUE_NONE when the root is not in the tables.
  Value tablebase_score = VALUE_NONE;
};

extern RootState Root;

// The aspiration window of one line: AspirationWindow::INITIAL_DELTA either side of the
// previous score, widened on each fail on that side by a step that grows by half each
// time (16, 24, 36, 54, ...), never beyond the infinite window.
struct AspirationWindow {
  static constexpr Value INITIAL_DELTA = 16;
  Value alpha, beta, delta;

  static AspirationWindow around(Value previous) {
    return {previous - INITIAL_DELTA, previous + INITIAL_DELTA, INITIAL_DELTA};
  }
  // After a root search that returned v outside the window.
  void widen(Value v);
};

// The result of a root move's search (after unmaking it), as the root search and the root
// split points record it: the first move and a move that raises alpha get the score and a
// principal variation rebuilt from the table; any other move is marked unsearched.
void record_root_move(Position& pos, Move m, Value v, int move_count, Value alpha);

// The principal variation of candidate c rebuilt from the table: its root move, then the
// table's moves while they are plausible and legal and no draw has been reached.
void line_from_table(RootCandidate& c, Position& pos);
// Writes the principal variation back into the table, so that the next iteration finds it
// however the table has been overwritten meanwhile.
void line_into_table(const RootCandidate& c, Position& pos);

// "cp N" in hundredths of a 198-unit pawn, or "mate N" (negative when mated), with
// " lowerbound" or " upperbound" when v lies outside (alpha, beta).
std::string score_text(Value v, Value alpha = -VALUE_INFINITE, Value beta = VALUE_INFINITE);

// Runs iterative deepening on the root position until a limit or stop; afterwards
// RootCandidates.list[0] holds the move to play and pv[1] the expected reply.
void deepening_loop(Position& root);

// The weakened choice of "Skill Level": a move among the first line_count candidates,
// each score raised by a random share of its gap to the best, drawn from rng; NO_MOVE when
// there is no candidate.
Move pick_weaker_move(RandomGenerator& rng);
