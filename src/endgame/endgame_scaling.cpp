// Endgame scaling functions: recognise drawing patterns (a king blocking the pawn, a fortress,
// bishops of opposite colours) and shrink the stronger side's end-game score accordingly.
#include <algorithm>
#include <cstdlib>

#include "core/bitboard.h"
#include "endgame/endgame.h"
#include "endgame/kpk_bitbase.h"
#include "position/position.h"

namespace {

// "KRPKR": factors of the two rook-behind-the-pawn wins and of a defending king caught on
// the wrong side of a pawn that is still far back.
constexpr int KRPKR_RUN_DISTANCE_WEIGHT = 2;
constexpr int KRPKR_PAWN_DISTANCE_WEIGHT = 8;
constexpr ScaleFactor KRPKR_KING_ON_FILE = 10;
constexpr int KRPKR_KING_BESIDE_BASE = 24;

// "KRPPKRP": the factor when the defending king blockades both pawns, by their highest
// relative rank (0-based; ranks outside 2nd to 6th give no opinion).
constexpr ScaleFactor BlockadedPawnsScale[8] = {
    SCALE_FACTOR_NONE, 10, 10, 15, 20, 40, SCALE_FACTOR_NONE, SCALE_FACTOR_NONE};

Rank relative_rank_of(Color c, Square s) { return relative_rank(c, rank_of(s)); }
int file_distance(Square a, Square b) { return std::abs(file_of(a) - file_of(b)); }
bool contains(Bitboard set, Square s) { return (set & SquareMask[s]) != 0; }

// A defending king on the pawn's file in front of it holds, unless the bishop controls its
// square and the king has been pushed back to the last two ranks.
bool king_blocks_pawn(Color attacker, Square kd, Square pawn, Square bishop) {
  return file_of(kd) == file_of(pawn) &&
         relative_rank_of(attacker, kd) > relative_rank_of(attacker, pawn) &&
         (opposite_colors(kd, bishop) || relative_rank_of(attacker, kd) <= RANK_6);
}

}  // namespace

// Bishop and rook pawns with the queening square of the wrong colour: a draw when the
// defending king reaches the corner.
template <>
ScaleFactor Endgame<WRONG_BISHOP_ROOK_PAWNS>::apply(const Position& pos) const {
  // The draw needs every pawn on one rook file, a bishop that does not control the
  // queening square (one that does wins) and the defending king near the pawns' file;
  // then the king holds in the corner, or anywhere not behind the most advanced pawn.
  const Bitboard pawns = pos.pieces(attacker, PAWN);
  const File f = file_of(pos.squares(attacker, PAWN)[0]);
  if ((f != FILE_A && f != FILE_H) || (pawns & ~FileMask[f])) return SCALE_FACTOR_NONE;

  const Square queening = relative_square(attacker, make_square(f, RANK_8));
  if (!opposite_colors(pos.squares(attacker, BISHOP)[0], queening)) return SCALE_FACTOR_NONE;

  const Square kd = pos.king_square(defender);
  if (std::abs(file_of(kd) - f) > 1) return SCALE_FACTOR_NONE;

  Rank most_advanced = RANK_1;
  for (Bitboard b = pawns; b;)
    most_advanced = std::max(most_advanced, relative_rank_of(attacker, take_lowest(b)));
  if (Distance[kd][queening] <= 1 || relative_rank_of(attacker, kd) >= most_advanced)
    return SCALE_FACTOR_DRAW;
  return SCALE_FACTOR_NONE;
}

// A lone queen against rook and pawns: the rook on its third rank guarded by a pawn, the
// king behind it, is a fortress.
template <>
ScaleFactor Endgame<QUEEN_VS_ROOK_FORTRESS>::apply(const Position& pos) const {
  const Square ka = pos.king_square(attacker), kd = pos.king_square(defender);
  const Bitboard pawns = pos.pieces(defender, PAWN);

  // The fortress: the defending king at home with the attacking king kept out at the
  // defender's fourth rank or beyond; the rook on the third rank, a pawn on the second and
  // a pawn beside the king; and a pawn guarding the rook, standing where an enemy pawn on
  // the rook's square would attack.
  if (relative_rank_of(defender, kd) > RANK_2 || relative_rank_of(defender, ka) < RANK_4)
    return SCALE_FACTOR_NONE;

  if (!(pos.pieces(defender, ROOK) & RankMask[relative_rank(defender, RANK_3)]) ||
      !(pawns & RankMask[relative_rank(defender, RANK_2)]) || !(pawns & LeaperAttacks[W_KING][kd]))
    return SCALE_FACTOR_NONE;

  const Square rook = pos.squares(defender, ROOK)[0];
  if (pawns & LeaperAttacks[make_piece(attacker, PAWN)][rook]) return SCALE_FACTOR_DRAW;
  return SCALE_FACTOR_NONE;
}

// Rook and pawn against rook, with the attacker as White and the pawn on files a to d: the
// known drawing set-ups (Philidor's third-rank defence, the back-rank defence, the king in
// front of the pawn, the a7 rook in front of its pawn), the wins with the rook behind the
// pawn, and a defending king cut off on the wrong side.
template <>
ScaleFactor Endgame<KRPKR>::apply(const Position& pos) const {
  int flip = attacker == WHITE ? 0 : MIRROR_RANK;
  if (file_of(pos.squares(attacker, PAWN)[0] ^ flip) >= FILE_E) flip ^= MIRROR_FILE;
  const Square ka = pos.king_square(attacker) ^ flip;
  const Square kd = pos.king_square(defender) ^ flip;
  const Square ra = pos.squares(attacker, ROOK)[0] ^ flip;
  const Square rd = pos.squares(defender, ROOK)[0] ^ flip;
  const Square p = pos.squares(attacker, PAWN)[0] ^ flip;
  const File f = file_of(p);
  const Rank r = rank_of(p);
  const Square queening = make_square(f, RANK_8);
  const Square next = p + pawn_push(WHITE);
  const int tempo = pos.side() == attacker ? 1 : 0;

  // Philidor's third-rank defence: the king on the queening square, the rook on the sixth.
  if (r <= RANK_5 && Distance[kd][queening] <= 1 && rank_of(ka) <= RANK_5 &&
      (rank_of(rd) == RANK_6 || (r <= RANK_3 && rank_of(ra) != RANK_6)))
    return SCALE_FACTOR_DRAW;

  // With the pawn on the sixth the defending rook checks from behind (the first rank), or
  // from the side when it stands three files away and the attacker is not to move.
  if (r == RANK_6 && Distance[kd][queening] <= 1 && rank_of(ka) + tempo <= RANK_6 &&
      (rank_of(rd) == RANK_1 || (!tempo && std::abs(file_of(rd) - f) >= 3)))
    return SCALE_FACTOR_DRAW;

  // The back-rank defence: the king on the queening square and the rook on the first rank.
  if (r >= RANK_6 && kd == queening && rank_of(rd) == RANK_1 && (!tempo || Distance[ka][p] >= 2))
    return SCALE_FACTOR_DRAW;

  // The a7 pawn with its rook in front of it on a8: the rook is stuck there while the
  // defending king waits on g7 or h7 and its rook holds the a-file.
  if (p == SQ_A7 && ra == SQ_A8 && (kd == SQ_H7 || kd == SQ_G7) && file_of(rd) == FILE_A &&
      (rank_of(rd) <= RANK_3 || file_of(ka) >= FILE_D || rank_of(ka) <= RANK_5))
    return SCALE_FACTOR_DRAW;

  // The defending king blockades a pawn that its king and rook cannot support in time.
  if (r <= RANK_5 && kd == next && Distance[ka][p] - tempo >= 2 && Distance[ka][rd] - tempo >= 2)
    return SCALE_FACTOR_DRAW;

  // A win: the pawn on the seventh with its rook behind it and the attacking king closer to
  // the queening square.
  if (r == RANK_7 && f != FILE_A && file_of(ra) == f && ra != queening &&
      Distance[ka][queening] < Distance[kd][queening] - 2 + tempo &&
      Distance[ka][queening] < Distance[kd][ra] + tempo)
    return SCALE_FACTOR_MAX - KRPKR_RUN_DISTANCE_WEIGHT * Distance[ka][queening];

  // A win further back: the rook behind the pawn and the attacking king ahead of the
  // defending one on the path.
  if (f != FILE_A && file_of(ra) == f && ra < p &&
      Distance[ka][queening] < Distance[kd][queening] - 2 + tempo &&
      Distance[ka][next] < Distance[kd][next] - 2 + tempo &&
      (Distance[kd][ra] + tempo >= 3 || (Distance[ka][queening] < Distance[kd][ra] + tempo &&
                                         Distance[ka][next] < Distance[kd][ra] + tempo)))
    return SCALE_FACTOR_MAX - KRPKR_PAWN_DISTANCE_WEIGHT * Distance[p][queening] -
           KRPKR_RUN_DISTANCE_WEIGHT * Distance[ka][queening];

  // A pawn still far back with the defending king ahead of it, on its file or beside it.
  if (r <= RANK_4 && kd > p) {
    if (file_of(kd) == f) return KRPKR_KING_ON_FILE;
    if (std::abs(file_of(kd) - f) == 1 && Distance[ka][kd] > 2)
      return KRPKR_KING_BESIDE_BASE - 2 * Distance[ka][kd];
  }
  return SCALE_FACTOR_NONE;
}

// Rook and two pawns against rook and pawn: no passed pawn and the defending king in front
// of both pawns is hard to win.
template <>
ScaleFactor Endgame<KRPPKRP>::apply(const Position& pos) const {
  const Square p1 = pos.squares(attacker, PAWN)[0], p2 = pos.squares(attacker, PAWN)[1];
  const Bitboard defending_pawns = pos.pieces(defender, PAWN);
  if (!(defending_pawns & PassedPawnSpan[attacker][p1]) ||
      !(defending_pawns & PassedPawnSpan[attacker][p2]))
    return SCALE_FACTOR_NONE;

  const Square kd = pos.king_square(defender);
  const Rank r = std::max(relative_rank_of(attacker, p1), relative_rank_of(attacker, p2));
  if (file_distance(kd, p1) <= 1 && file_distance(kd, p2) <= 1 &&
      relative_rank_of(attacker, kd) > r)
    return BlockadedPawnsScale[r];
  return SCALE_FACTOR_NONE;
}

// Pawns on one rook file against a bare king: a draw when the king reaches the corner or
// stands on the file ahead of every pawn.
template <>
ScaleFactor Endgame<PAWNS_VS_BARE_KING>::apply(const Position& pos) const {
  const Bitboard pawns = pos.pieces(attacker, PAWN);
  const Square kd = pos.king_square(defender);
  for (File f : {FILE_A, FILE_H}) {
    if (pawns & ~FileMask[f]) continue;
    const Square corner = relative_square(attacker, make_square(f, RANK_8));
    if (Distance[kd][corner] <= 1 ||
        (file_of(kd) == f && !(pawns & RanksAhead[attacker][rank_of(kd)])))
      return SCALE_FACTOR_DRAW;
    return SCALE_FACTOR_NONE;
  }
  return SCALE_FACTOR_NONE;
}

// Bishop and pawn against bishop: the king in front of the pawn, or bishops of opposite
// colours with the pawn not far advanced or its path under control, is a draw.
template <>
ScaleFactor Endgame<KBPKB>::apply(const Position& pos) const {
  const Square p = pos.squares(attacker, PAWN)[0];
  const Square ba = pos.squares(attacker, BISHOP)[0], bd = pos.squares(defender, BISHOP)[0];
  const Square kd = pos.king_square(defender);

  // The defending king blocks the pawn.
  if (king_blocks_pawn(attacker, kd, p, ba)) return SCALE_FACTOR_DRAW;

  // Opposite-coloured bishops hold unless the pawn is far advanced with its path free of the
  // defenders.
  if (opposite_colors(ba, bd)) {
    if (relative_rank_of(attacker, p) <= RANK_5) return SCALE_FACTOR_DRAW;
    const Bitboard path = ForwardFileMask[attacker][p];
    if (contains(path, kd)) return SCALE_FACTOR_DRAW;
    if ((bishop_attacks(bd, pos.pieces()) & path) && Distance[bd][p] >= 3) return SCALE_FACTOR_DRAW;
  }
  return SCALE_FACTOR_NONE;
}

// Bishop and two pawns against bishop of the other colour: the defending king on the
// blocking square of the leading pawn with the other pawn's square held by the bishop.
// The pawns are taken in piece-list order; with both on one rank the second is the leader.
template <>
ScaleFactor Endgame<KBPPKB>::apply(const Position& pos) const {
  const Square ba = pos.squares(attacker, BISHOP)[0], bd = pos.squares(defender, BISHOP)[0];
  // Bishops of the same colour: no opinion.
  if (!opposite_colors(ba, bd)) return SCALE_FACTOR_NONE;

  // The leading pawn and the two blocking squares: in front of the leader, and beside it on
  // the other pawn's file.
  const Square p1 = pos.squares(attacker, PAWN)[0], p2 = pos.squares(attacker, PAWN)[1];
  const bool first_leads = relative_rank_of(attacker, p1) > relative_rank_of(attacker, p2);
  const Square leader = first_leads ? p1 : p2, other = first_leads ? p2 : p1;
  const Square block1 = leader + pawn_push(attacker);
  const Square block2 = make_square(file_of(other), rank_of(leader));
  const Square kd = pos.king_square(defender);
  const bool king_on_safe_colour = opposite_colors(kd, ba);
  const Bitboard defending_bishops = pos.pieces(defender, BISHOP);

  switch (file_distance(p1, p2)) {
    // Doubled pawns: the king on the file in front of both, on a square the bishop misses.
    case 0:
      if (file_of(kd) == file_of(p1) &&
          relative_rank_of(attacker, kd) >= relative_rank_of(attacker, block1) &&
          king_on_safe_colour)
        return SCALE_FACTOR_DRAW;
      return SCALE_FACTOR_NONE;

    // Adjacent pawns: king and bishop share the two blocking squares.
    case 1:
      if (kd == block1 && king_on_safe_colour &&
          (bd == block2 || (defending_bishops & bishop_attacks(block2, pos.pieces())) ||
           std::abs(rank_of(p1) - rank_of(p2)) >= 2))
        return SCALE_FACTOR_DRAW;
      if (kd == block2 && king_on_safe_colour &&
          (bd == block1 || (defending_bishops & bishop_attacks(block1, pos.pieces()))))
        return SCALE_FACTOR_DRAW;
      return SCALE_FACTOR_NONE;

    // Pawns two or more files apart are too much for one king.
    default:
      return SCALE_FACTOR_NONE;
  }
}

// Bishop and pawn against knight: the king in front of the pawn holds.
template <>
ScaleFactor Endgame<KBPKN>::apply(const Position& pos) const {
  const Square p = pos.squares(attacker, PAWN)[0], ba = pos.squares(attacker, BISHOP)[0];
  return king_blocks_pawn(attacker, pos.king_square(defender), p, ba) ? SCALE_FACTOR_DRAW
                                                                      : SCALE_FACTOR_NONE;
}

// Knight and rook pawn on the seventh against a king in the corner: a draw.
template <>
ScaleFactor Endgame<KNPK>::apply(const Position& pos) const {
  const Square p = pos.squares(attacker, PAWN)[0], kd = pos.king_square(defender);
  for (File f : {FILE_A, FILE_H})
    if (p == relative_square(attacker, make_square(f, RANK_7)) &&
        Distance[kd][relative_square(attacker, make_square(f, RANK_8))] <= 1)
      return SCALE_FACTOR_DRAW;
  return SCALE_FACTOR_NONE;
}

// One pawn each: the attacker's pawn alone decides, through the bitbase, unless it is an
// advanced pawn off the rook file.
template <>
ScaleFactor Endgame<PAWN_VS_PAWN>::apply(const Position& pos) const {
  int flip = attacker == WHITE ? 0 : MIRROR_RANK;
  if (file_of(pos.squares(attacker, PAWN)[0] ^ flip) >= FILE_E) flip ^= MIRROR_FILE;
  const Square ka = pos.king_square(attacker) ^ flip, kd = pos.king_square(defender) ^ flip;
  const Square p = pos.squares(attacker, PAWN)[0] ^ flip;
  const Color side = pos.side() == attacker ? WHITE : BLACK;

  if (rank_of(p) >= RANK_5 && file_of(p) != FILE_A) return SCALE_FACTOR_NONE;
  return kpk_wins(ka, p, kd, side) ? SCALE_FACTOR_NONE : SCALE_FACTOR_DRAW;
}
