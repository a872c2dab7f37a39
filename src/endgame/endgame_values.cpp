// Endgame value functions: evaluations that replace the whole evaluation for material whose
// result is known; most give a decisive edge and steer the defending king towards the mate.
#include "core/bitboard.h"
#include "endgame/endgame.h"
#include "endgame/kpk_bitbase.h"
#include "position/position.h"

namespace {

constexpr Value QUEEN_MINUS_ROOK_EG = QUEEN_VALUE_EG - ROOK_VALUE_EG;  // 1280
constexpr int KNIGHT_MAX_MOBILITY = 8;
constexpr int KNIGHT_DISTANCE_WEIGHT = 32;
constexpr int KNIGHT_MOBILITY_WEIGHT = 8;
constexpr int KRKP_DISTANCE_WEIGHT = 8;
constexpr Value KRKP_RACE_BASE = 200;
constexpr Value KRKP_STUCK_BASE = 80;

// Bonus for the attacking king standing close to the defending one, by king distance.
constexpr Value KingProximityBonus[8] = {0, 0, 100, 80, 60, 40, 20, 10};

// Distance of the defending knight from its king: the farther, the better for the attacker.
constexpr Value KnightStrayBonus[8] = {0, 10, 14, 20, 30, 42, 58, 80};

// Drives the defending king to any edge, most of all to a corner (rank 1 first).
// clang-format off
constexpr Value EdgeDriveTable[64] = {
  100,  90,  80,  70,  70,  80,  90, 100,
   90,  70,  60,  50,  50,  60,  70,  90,
   80,  60,  40,  30,  30,  40,  60,  80,
   70,  50,  30,  20,  20,  30,  50,  70,
   70,  50,  30,  20,  20,  30,  50,  70,
   80,  60,  40,  30,  30,  40,  60,  80,
   90,  70,  60,  50,  50,  60,  70,  90,
  100,  90,  80,  70,  70,  80,  90, 100
};

// Drives the defending king to a1 or h8, the corners a dark-squared bishop controls.
constexpr Value BishopCornerTable[64] = {
  200, 190, 180, 170, 160, 150, 140, 130,
  190, 180, 170, 160, 150, 140, 130, 140,
  180, 170, 155, 140, 140, 125, 140, 150,
  170, 160, 140, 120, 110, 140, 150, 160,
  160, 150, 140, 110, 120, 140, 160, 170,
  150, 140, 125, 140, 140, 155, 170, 180,
  140, 130, 140, 150, 160, 170, 180, 190,
  130, 140, 150, 160, 170, 180, 190, 200
};
// clang-format on

// A result computed for the attacker, seen from the side to move.
Value for_side_to_move(const Position& pos, Color attacker, Value r) {
  return pos.side() == attacker ? r : -r;
}

}  // namespace

// Everything against a lone king: material, the defending king on the edge, the kings close.
// Only a queen, a rook or two bishops make the mate certain enough for the decisive bonus.
template <>
Value Endgame<LONE_KING_MATE>::apply(const Position& pos) const {
  const Square ka = pos.king_square(attacker), kd = pos.king_square(defender);
  Value r = pos.non_pawn_material(attacker) + PAWN_VALUE_EG * pos.count(attacker, PAWN) +
            EdgeDriveTable[kd] + KingProximityBonus[Distance[ka][kd]];
  if (pos.count(attacker, QUEEN) || pos.count(attacker, ROOK) || pos.count(attacker, BISHOP) > 1)
    r += VALUE_DECISIVE;
  return for_side_to_move(pos, attacker, r);
}

// Bishop and knight mate only in a corner of the bishop's colour; with a light-squared bishop
// the board is mirrored left to right so that the table's dark corners serve.
template <>
Value Endgame<KBNK>::apply(const Position& pos) const {
  Square ka = pos.king_square(attacker), kd = pos.king_square(defender);
  if (!is_dark_square(pos.squares(attacker, BISHOP)[0])) {
    ka ^= MIRROR_FILE;
    kd ^= MIRROR_FILE;
  }
  const Value r = VALUE_DECISIVE + KingProximityBonus[Distance[ka][kd]] + BishopCornerTable[kd];
  return for_side_to_move(pos, attacker, r);
}

// King and pawn against king: exact by the bitbase, probed with White owning the pawn on
// files a to d.
template <>
Value Endgame<KPK>::apply(const Position& pos) const {
  Square ka = pos.king_square(attacker), kd = pos.king_square(defender);
  Square pawn = pos.squares(attacker, PAWN)[0];
  const Color side = pos.side() == attacker ? WHITE : BLACK;
  if (attacker == BLACK) {
    ka ^= MIRROR_RANK;
    kd ^= MIRROR_RANK;
    pawn ^= MIRROR_RANK;
  }
  if (file_of(pawn) >= FILE_E) {
    ka ^= MIRROR_FILE;
    kd ^= MIRROR_FILE;
    pawn ^= MIRROR_FILE;
  }
  if (!kpk_wins(ka, pawn, kd, side)) return VALUE_DRAW;
  const Value r = VALUE_DECISIVE + PAWN_VALUE_EG + rank_of(pawn);
  return for_side_to_move(pos, attacker, r);
}

// Rook against pawn: a clear win when the attacking king stops the pawn or the defending
// king is far from both; otherwise a race scored by the king distances.
template <>
Value Endgame<KRKP>::apply(const Position& pos) const {
  // Seen with the attacker as White, so the pawn runs down the board.
  const int flip = attacker == WHITE ? 0 : MIRROR_RANK;
  const Square ka = pos.king_square(attacker) ^ flip;
  const Square kd = pos.king_square(defender) ^ flip;
  const Square ra = pos.squares(attacker, ROOK)[0] ^ flip;
  const Square p = pos.squares(defender, PAWN)[0] ^ flip;
  const int tempo = pos.side() == attacker ? 1 : 0;
  const Square queening = make_square(file_of(p), RANK_1);
  const Square next = p + pawn_push(BLACK);

  // The rook wins outright when the attacking king stands in front of the pawn, or when the
  // defending king is too far from both the pawn and the rook. A far advanced pawn guarded
  // by its king, with the attacking king away, is close to a draw; anything else is a race
  // of the kings for the pawn's path.
  Value r;
  if (file_of(ka) == file_of(p) && ka < p)
    r = ROOK_VALUE_EG - Distance[ka][p];
  else if (Distance[kd][p] - (1 - tempo) >= 3 && Distance[kd][ra] >= 3)
    r = ROOK_VALUE_EG - Distance[ka][p];
  else if (rank_of(kd) <= RANK_3 && Distance[kd][p] == 1 && rank_of(ka) >= RANK_4 &&
           Distance[ka][p] - tempo > 2)
    r = KRKP_STUCK_BASE - KRKP_DISTANCE_WEIGHT * Distance[ka][p];
  else
    r = KRKP_RACE_BASE -
        KRKP_DISTANCE_WEIGHT * (Distance[ka][next] - Distance[kd][next] - Distance[p][queening]);
  return for_side_to_move(pos, attacker, r);
}

// Rook against bishop: usually a draw; drive the king to the edge in case it is not.
template <>
Value Endgame<KRKB>::apply(const Position& pos) const {
  return for_side_to_move(pos, attacker, EdgeDriveTable[pos.king_square(defender)]);
}

// Rook against knight: drive the king to the edge and away from its knight.
template <>
Value Endgame<KRKN>::apply(const Position& pos) const {
  const Square kd = pos.king_square(defender), n = pos.squares(defender, KNIGHT)[0];
  const Value r = EdgeDriveTable[kd] + KnightStrayBonus[Distance[kd][n]];
  return for_side_to_move(pos, attacker, r);
}

// Queen against rook: a win, helped by the defending king on the edge and the kings close.
template <>
Value Endgame<KQKR>::apply(const Position& pos) const {
  const Square ka = pos.king_square(attacker), kd = pos.king_square(defender);
  const Value r = QUEEN_MINUS_ROOK_EG + EdgeDriveTable[kd] + KingProximityBonus[Distance[ka][kd]];
  return for_side_to_move(pos, attacker, r);
}

// Two bishops against knight: separate the knight from its king and keep it short of squares.
template <>
Value Endgame<KBBKN>::apply(const Position& pos) const {
  const Square ka = pos.king_square(attacker), kd = pos.king_square(defender);
  const Square n = pos.squares(defender, KNIGHT)[0];
  const int mobility = popcount(LeaperAttacks[W_KNIGHT][n]);
  const Value r = BISHOP_VALUE_EG + KingProximityBonus[Distance[ka][kd]] +
                  KNIGHT_DISTANCE_WEIGHT * Distance[kd][n] +
                  KNIGHT_MOBILITY_WEIGHT * (KNIGHT_MAX_MOBILITY - mobility);
  return for_side_to_move(pos, attacker, r);
}

// Two knights cannot force mate.
template <>
Value Endgame<KNNK>::apply(const Position&) const {
  return VALUE_DRAW;
}

// At most two minor pieces a side and nothing else: no side can force mate.
template <>
Value Endgame<MINOR_PIECES_ONLY>::apply(const Position&) const {
  return VALUE_DRAW;
}
