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

// The generator of one kind; generate_moves chooses it.
template <GenKind Kind>
ScoredMove* generate_kind(const Position& pos, ScoredMove* list);
template <>
ScoredMove* generate_kind<GEN_LEGAL>(const Position& pos, ScoredMove* list);

// Writes the moves from list onward and returns the end of the filled part. Inline, so that
// a call with a constant kind goes straight to that kind's generator.
inline ScoredMove* generate_moves(const Position& pos, GenKind kind, ScoredMove* list) {
  switch (kind) {
    case GEN_CAPTURES:
      return generate_kind<GEN_CAPTURES>(pos, list);
    case GEN_QUIETS:
      return generate_kind<GEN_QUIETS>(pos, list);
    case GEN_QUIET_CHECKS:
      return generate_kind<GEN_QUIET_CHECKS>(pos, list);
    case GEN_EVASIONS:
      return generate_kind<GEN_EVASIONS>(pos, list);
    case GEN_PSEUDO_LEGAL:
      return generate_kind<GEN_PSEUDO_LEGAL>(pos, list);
    case GEN_LEGAL:
      return generate_kind<GEN_LEGAL>(pos, list);
  }
  return list;
}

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
