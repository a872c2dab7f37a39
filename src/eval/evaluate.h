// Evaluation driver: the tapered static evaluation of a position, from the side to move's
// point of view, with its king-danger margin; and a traced variant that records every term.
#pragma once

#include "core/types.h"

class Position;

// Terms recorded by a traced evaluation, per colour; the rows of the "eval" breakdown.
enum TraceTerm {
  TERM_PAWNS = 1,
  TERM_KNIGHTS = 2,
  TERM_BISHOPS = 3,
  TERM_ROOKS = 4,
  TERM_QUEENS = 5,
  TERM_KING_SAFETY = 6,
  TERM_MATERIAL = 8,  // material, piece-square values and tempo
  TERM_IMBALANCE = 9,
  TERM_MOBILITY = 10,
  TERM_THREATS = 11,
  TERM_PASSED = 12,
  TERM_UNSTOPPABLE = 13,
  TERM_SPACE = 14,
  TERM_TOTAL = 15,
  TRACE_TERM_COUNT = 16
};

// What a traced evaluation saw. Total-only terms (pawns, material, imbalance, unstoppable
// pawns, total) are stored under White. All zero when a specialised evaluator answered.
struct EvalTrace {
  Score terms[2][TRACE_TERM_COUNT];
  int margin[2];
  Phase phase;
  int scale_factor;
  Value interpolated;  // White's point of view, before rounding to a multiple of 8
  Value white_value;   // White's point of view, rounded
  bool specialised;    // a specialised endgame evaluator gave the value
};

// The static value for the side to move; margin receives the king-danger margin of the side
// to move (0 when a specialised evaluator answers). Uses the tables of the position's thread.
Value evaluate_position(const Position& pos, int& margin);

// The same evaluation, recording its terms in trace.
Value evaluate_traced(const Position& pos, int& margin, EvalTrace& trace);

// Starts loading pos's material and pawn entries from its thread's tables, so that an
// evaluation soon after finds them in the cache. Changes nothing.
void prefetch_eval_entries(const Position& pos);
