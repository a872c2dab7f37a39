// Move generation: pseudo-legal moves of six kinds into a caller's 256-element list, and the
// legal move list. Castling and king evasions are fully checked during generation.
#pragma once

#include "core/types.h"

class Position;

enum GenKind {
  GEN_CAPTURES,      // not in check: captures, en passant, queen promotions
  GEN_QUIETS,        // not in check: non-captures, under-promotions, castling
  GEN_QUIET_CHECKS,  // not in check: non-captures that give check, checking knight promotions
  GEN_EVASIONS,      // in check: moves that may resolve the check
  GEN_PSEUDO_LEGAL,  // not in check: every pseudo-legal move
  GEN_LEGAL          // any: every legal move
};

// Writes the moves from list onward and returns the end of the filled part.
ScoredMove* generate_moves(const Position& pos, GenKind kind, ScoredMove* list);

// The number of legal moves, the size of the GEN_LEGAL list, mostly counted without writing
// the moves (perft's last ply).
int count_legal_moves(const Position& pos);

// A legal move list on the stack, for callers outside the hot paths.
struct LegalMoves {
  ScoredMove moves[MOVE_LIST_SIZE];
  ScoredMove* last;

  explicit LegalMoves(const Position& pos) : last(generate_moves(pos, GEN_LEGAL, moves)) {}
  const ScoredMove* begin() const { return moves; }
  const ScoredMove* end() const { return last; }
  int size() const { return static_cast<int>(last - moves); }
  bool contains(Move m) const {
    for (const ScoredMove* it = moves; it != last; ++it)
      if (it->move == m) return true;
    return false;
  }
};
