// Test helpers: a recursive visitor over every node of a legal move tree, and the standard
// positions that the tree tests walk.
#pragma once

#include <string>

#include "movegen/movegen.h"
#include "position/position.h"

// The six standard perft positions: start, "Kiwipete" and positions 3 to 6.
inline const char* const STANDARD_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};

// Chess960 setups that exercise unusual castling (king and rook adjacent, king on the b- or
// g-file, rooks on both sides of the king); set up with the Chess960 flag.
inline const char* const CHESS960_POSITIONS[] = {
    "r1k1r2q/p1ppp1pp/8/8/8/8/P1PPP1PP/R1K1R2Q w KQkq - 0 1",
    "4r3/3k4/8/8/8/8/6PP/qR1K1R2 w KQ - 0 1",
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
    "rkr5/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAca - 0 1",
};

// Calls visit(pos) at every node of the legal move tree below pos down to `plies` plies,
// the root included. Moves are made the way the search makes them: with the node's check
// context and a precomputed check flag.
template <typename Visitor>
void walk_tree(Position& pos, int plies, Visitor&& visit) {
  visit(pos);
  if (plies == 0) return;
  const LegalMoves moves(pos);
  const CheckContext ctx = pos.make_check_context();
  PositionState st;
  for (const ScoredMove& sm : moves) {
    pos.make_move(sm.move, st, ctx, pos.gives_check(sm.move, ctx));
    walk_tree(pos, plies - 1, visit);
    pos.unmake_move(sm.move);
  }
}
