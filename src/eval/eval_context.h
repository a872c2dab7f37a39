// Evaluation internals: the per-call scratch record shared by the driver and the term files,
// and the colour-generic term functions (instantiated for White and Black in their sources).
#pragma once

#include "core/bitboard.h"
#include "core/types.h"
#include "eval/material.h"
#include "eval/pawns.h"

class Position;

// The king-danger count, needed at about one evaluation in five, stays out of line, so that
// the common path of the king-safety term saves no registers for it.
#if defined(__GNUC__)
#define EVAL_OUT_OF_LINE __attribute__((noinline))
#else
#define EVAL_OUT_OF_LINE
#endif

// Built on the stack for each evaluation. king_ring is indexed by the colour of the king it
// surrounds; the three attacker counters by the colour of the attacker. The arrays start
// unset: the driver's set-up writes every field before a term reads it, which is cheaper
// than clearing the whole record at every node.
struct EvalContext {
  EvalContext(MaterialInfo& material, PawnInfo& pawns)
      : material_entry(material), pawn_entry(pawns) {}

  MaterialInfo& material_entry;
  PawnInfo& pawn_entry;
  Bitboard attack_map[2][8];  // [colour][piece type], [colour][0] = all of the colour's attacks
  Bitboard king_ring[2];      // empty when the enemy does not qualify for a king attack
  int ring_attackers[2];
  int ring_attack_weight[2];
  int adjacent_attacks[2];
  int margin[2];  // middle-game king-danger penalty charged against each colour's king
};

// What one colour's piece walk yields: the score of each piece type (knight..queen, without
// mobility) and the unweighted mobility sum.
struct PieceWalk {
  Score by_type[8];
  Score mobility;
};

// Walks Us's knights, bishops, rooks and queens; fills their attack maps and the king-attack
// counters of Us. Returns the sum of the piece scores.
template <Color Us>
Score evaluate_pieces(const Position& pos, EvalContext& ctx, PieceWalk& walk);

// Undefended enemy pieces attacked by Us; needs the complete attack maps.
template <Color Us>
Score evaluate_threats(const Position& pos, const EvalContext& ctx);

// Shelter and king danger of Us's king; adds the danger's middle-game part to margin[Us].
template <Color Us>
Score evaluate_king_safety(const Position& pos, EvalContext& ctx);

// Us's passed pawns, already weighted.
template <Color Us>
Score evaluate_passed_pawns(const Position& pos, const EvalContext& ctx);

// The pawn race bonus when one side has no pieces; White's point of view, end game only.
Score evaluate_unstoppable_pawns(const Position& pos, const EvalContext& ctx);

// Safe central squares of each colour behind its pawn front, squares shielded by pawns
// counted twice.
void space_counts(const Position& pos, const EvalContext& ctx, int counts[2]);
