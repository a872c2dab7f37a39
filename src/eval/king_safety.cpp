// King safety: the pawn shelter of each king and, under a serious attack, the king-danger
// penalty looked up by attack units in KingAttackPenalty.
#include <algorithm>

#include "eval/eval_context.h"
#include "eval/eval_weights.h"
#include "position/position.h"

namespace {

// Exposure of the king's square, by the square seen from the king's owner.
// clang-format off
constexpr int KingSquareRisk[64] = {
   2,  0,  2,  5,  5,  2,  0,  2,
   2,  2,  4,  8,  8,  4,  2,  2,
   7, 10, 12, 12, 12, 12, 10,  7,
  15, 15, 15, 15, 15, 15, 15, 15,
  15, 15, 15, 15, 15, 15, 15, 15,
  15, 15, 15, 15, 15, 15, 15, 15,
  15, 15, 15, 15, 15, 15, 15, 15,
  15, 15, 15, 15, 15, 15, 15, 15
};
// clang-format on

constexpr int MIN_RING_ATTACKERS = 2;
constexpr int MAX_RING_UNITS = 25;
constexpr int UNITS_PER_WEAK_SQUARE = 3;
constexpr int SHELTER_PER_UNIT = 32;

// Attack units per supported contact check and per safe distance check.
constexpr int QUEEN_CONTACT_CHECK = 6;
constexpr int ROOK_CONTACT_CHECK = 4;
constexpr int QUEEN_SAFE_CHECK = 3;
constexpr int ROOK_SAFE_CHECK = 2;
constexpr int BISHOP_SAFE_CHECK = 1;
constexpr int KNIGHT_SAFE_CHECK = 1;

inline Bitboard piece_attacks_of(const EvalContext& ctx, Color c) {
  const Bitboard* a = ctx.attack_map[c];
  return a[PAWN] | a[KNIGHT] | a[BISHOP] | a[ROOK] | a[QUEEN];
}

// Attack units against Us's king on k, clamped to the penalty table; the caller has checked
// that Them attacks in force.
template <Color Us>
EVAL_OUT_OF_LINE int king_attack_units(const Position& pos, const EvalContext& ctx, Square k,
                                       Score shelter) {
  constexpr Color Them = opponent(Us);
  const Bitboard* ours = ctx.attack_map[Us];
  const Bitboard* theirs = ctx.attack_map[Them];
  const int check_multiplier = pos.side() == Them ? 2 : 1;

  // Squares next to the king that Them attacks and only the king defends: the weak points
  // where contact checks land.
  Bitboard undefended = theirs[0] & ours[KING] & ~piece_attacks_of(ctx, Us);

  // The attackers' weight, the weak squares, the exposure of the king's square, less what
  // the pawn shelter is worth.
  int units =
      std::min(MAX_RING_UNITS, ctx.ring_attackers[Them] * ctx.ring_attack_weight[Them] / 2) +
      UNITS_PER_WEAK_SQUARE * (popcount_small(undefended) + ctx.adjacent_attacks[Them]) +
      KingSquareRisk[relative_square(Us, k)] - score_mg(shelter) / SHELTER_PER_UNIT;

  // A queen contact check counts only when another piece supports the queen, since the
  // king could otherwise take it; contact checks count double when Them is to move.
  Bitboard b = undefended & theirs[QUEEN] & ~pos.color_pieces(Them);
  if (b) {
    b &= theirs[PAWN] | theirs[KNIGHT] | theirs[BISHOP] | theirs[ROOK];
    units += QUEEN_CONTACT_CHECK * popcount_small(b) * check_multiplier;
  }

  // Likewise a rook contact check, which must also stand on the king's rank or file.
  b = undefended & theirs[ROOK] & ~pos.color_pieces(Them) &
      (RankMask[rank_of(k)] | FileMask[file_of(k)]);
  if (b) {
    b &= theirs[PAWN] | theirs[KNIGHT] | theirs[BISHOP] | theirs[QUEEN];
    units += ROOK_CONTACT_CHECK * popcount_small(b) * check_multiplier;
  }

  // Checks from a distance, from squares free of Them's pieces that Us does not attack.
  Bitboard safe = ~pos.color_pieces(Them) & ~ours[0];
  Bitboard r = rook_attacks(k, pos.pieces()) & safe;
  Bitboard d = bishop_attacks(k, pos.pieces()) & safe;
  Bitboard n = LeaperAttacks[KNIGHT][k] & safe;
  units += QUEEN_SAFE_CHECK * popcount((r | d) & theirs[QUEEN]) +
           ROOK_SAFE_CHECK * popcount_small(r & theirs[ROOK]) +
           BISHOP_SAFE_CHECK * popcount_small(d & theirs[BISHOP]) +
           KNIGHT_SAFE_CHECK * popcount_small(n & theirs[KNIGHT]);

  return std::clamp(units, 0, KING_ATTACK_UNITS - 1);
}

}  // namespace

template <Color Us>
Score evaluate_king_safety(const Position& pos, EvalContext& ctx) {
  constexpr Color Them = opponent(Us);
  const Square k = pos.king_square(Us);

  // The pawn shelter always counts.
  Score shelter = lookup_shelter(pos, ctx.pawn_entry, Us, k);
  Score score = shelter;

  // King danger needs two pieces attacking the ring and at least one attack next to the king.
  if (ctx.ring_attackers[Them] < MIN_RING_ATTACKERS || ctx.adjacent_attacks[Them] == 0)
    return score;

  // The penalty's middle-game part is also the margin by which the evaluation of this king
  // is uncertain.
  Score penalty = KingAttackPenalty[Us][king_attack_units<Us>(pos, ctx, k, shelter)];
  ctx.margin[Us] += score_mg(penalty);
  return score - penalty;
}

template Score evaluate_king_safety<WHITE>(const Position&, EvalContext&);
template Score evaluate_king_safety<BLACK>(const Position&, EvalContext&);
