// Piece terms: the walk over knights, bishops, rooks and queens (mobility, outposts, pawn
// attacks, seventh rank, open files, trapped rooks, cornered bishops) and the threats.
#include "eval/eval_context.h"
#include "position/position.h"

namespace {

#define S(mg, eg) pack_score(mg, eg)

// Mobility by [piece type][reachable squares in the mobility area].
// clang-format off
constexpr Score MobilityScore[8][32] = {
  {}, {},
  { S(-38,-33), S(-25,-23), S(-12,-13), S(  0, -3), S( 12,  7), S( 25, 17), S( 31, 22), S( 38, 27),
    S( 38, 27) },
  { S(-25,-30), S(-11,-16), S(  3, -2), S( 17, 12), S( 31, 26), S( 45, 40), S( 57, 52), S( 65, 60),
    S( 71, 65), S( 74, 69), S( 76, 71), S( 78, 73), S( 79, 74), S( 80, 75), S( 81, 76), S( 81, 76) },
  { S(-20,-36), S(-14,-19), S( -8, -3), S( -2, 13), S(  4, 29), S( 10, 46), S( 14, 62), S( 19, 79),
    S( 23, 95), S( 26,106), S( 27,111), S( 28,114), S( 29,116), S( 30,117), S( 31,118), S( 32,118) },
  { S(-10,-18), S( -8,-13), S( -6, -7), S( -3, -2), S( -1,  3), S(  1,  8), S(  3, 13), S(  5, 19),
    S(  8, 23), S( 10, 27), S( 12, 32), S( 15, 34), S( 16, 35), S( 17, 35), S( 18, 35), S( 20, 35),
    S( 20, 35), S( 20, 35), S( 20, 35), S( 20, 35), S( 20, 35), S( 20, 35), S( 20, 35), S( 20, 35),
    S( 20, 35), S( 20, 35), S( 20, 35), S( 20, 35), S( 20, 35), S( 20, 35), S( 20, 35), S( 20, 35) }
};

// Outpost bonus of knights and bishops by [piece type][square seen from the owner].
constexpr int OutpostValue[8][64] = {
  {}, {},
  { 0, 0, 0, 0, 0, 0, 0, 0,  // knight
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 4, 8, 8, 4, 0, 0,
    0, 4,17,26,26,17, 4, 0,
    0, 8,26,35,35,26, 8, 0,
    0, 4,17,17,17,17, 4, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0 },
  { 0, 0, 0, 0, 0, 0, 0, 0,  // bishop
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 5, 5, 5, 5, 0, 0,
    0, 5,10,10,10,10, 5, 0,
    0,10,21,21,21,21,10, 0,
    0, 5, 8, 8, 8, 8, 5, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0 }
};

// Threat bonus by [attacker type][victim type].
constexpr Score ThreatValue[8][8] = {
  {}, {},
  { S(0, 0), S( 7, 39), S( 0,  0), S(24, 49), S(41,100), S(41,100) },  // knight
  { S(0, 0), S( 7, 39), S(24, 49), S( 0,  0), S(41,100), S(41,100) },  // bishop
  { S(0, 0), S(-1, 29), S(15, 49), S(15, 49), S( 0,  0), S(24, 49) },  // rook
  { S(0, 0), S(15, 39), S(15, 39), S(15, 39), S(15, 39), S( 0,  0) }   // queen
};

constexpr Score PawnAttackedPenalty[8] = {
  S(0, 0), S(0, 0), S(56, 70), S(56, 70), S(76, 99), S(86, 118), S(0, 0), S(0, 0)
};
// clang-format on

// Weight of a piece that hits the enemy king ring, by piece type.
constexpr int KingAttackWeight[8] = {0, 0, 2, 2, 3, 5, 0, 0};

constexpr Score RookSeventhBonus = S(47, 98);
constexpr Score QueenSeventhBonus = S(27, 54);
constexpr Score OpenFileRookBonus = S(43, 43);
constexpr Score HalfOpenFileRookBonus = S(19, 19);
constexpr Score CornerBishopPenalty = S(100, 100);

#undef S

// A rook with at most this many moves may be shut in by its own king and pawns.
constexpr int TRAPPED_ROOK_MAX_MOBILITY = 6;
constexpr int TRAPPED_ROOK_BASE = 180;
constexpr int TRAPPED_ROOK_PER_MOVE = 16;

// Outpost of a knight or bishop on s: a square no enemy pawn can ever attack; the bonus grows
// when an own pawn defends it, most of all when no enemy minor piece can challenge it.
template <Color Us, PieceType Pt>
Score outpost_bonus(const Position& pos, const EvalContext& ctx, Square s) {
  constexpr Color Them = opponent(Us);
  int v = OutpostValue[Pt][relative_square(Us, s)];
  if (!v || (pos.pieces(Them, PAWN) & AdjacentForwardSpan[Us][s])) return 0;
  if (ctx.attack_map[Us][PAWN] & SquareMask[s]) {
    if (!pos.pieces(Them, KNIGHT) && !(pos.pieces(Them, BISHOP) & same_color_squares(s)))
      v = v / 2 + 2 * v;
    else
      v = v + v / 2;
  }
  return pack_score(v, v);
}

// Chess960: a bishop in its corner behind an own pawn on the b- or g-file is shut in.
template <Color Us>
Score corner_bishop_penalty(const Position& pos, Square s) {
  if (s != relative_square(Us, SQ_A1) && s != relative_square(Us, SQ_H1)) return 0;
  const Piece our_pawn = make_piece(Us, PAWN);
  int d = file_of(s) == FILE_A ? 1 : -1;
  Square pawn = s + pawn_push(Us) + d;
  if (pos.piece_on(pawn) != our_pawn) return 0;
  if (!pos.is_empty(pawn + pawn_push(Us))) return 2 * CornerBishopPenalty;
  return pos.piece_on(s + 2 * pawn_push(Us) + 2 * d) == our_pawn
             ? CornerBishopPenalty
             : divide_score(CornerBishopPenalty, 2);
}

// A rook with few moves on a file of its own pawns, on the side of its king where every file
// still holds an own pawn, with the king on its back rank or beside the rook.
template <Color Us>
Score trapped_rook_penalty(const Position& pos, const PawnInfo& pe, Square s, int mobility) {
  Square k = pos.king_square(Us);
  File kf = file_of(k), f = file_of(s);
  int pawnless = pe.pawnless_files[Us];
  bool shut_in = kf <= FILE_D ? f < kf && !(pawnless & ((1 << kf) - 1))
                              : f > kf && !(pawnless & (0xFF << (kf + 1)) & 0xFF);
  if (!shut_in) return 0;
  if (relative_rank(Us, rank_of(k)) != RANK_1 && rank_of(k) != rank_of(s)) return 0;
  int p = TRAPPED_ROOK_BASE - TRAPPED_ROOK_PER_MOVE * mobility;
  if (pos.can_castle_any(Us)) p /= 2;  // castling may still free the rook
  return pack_score(p, 0);
}

template <Color Us, PieceType Pt>
Score evaluate_piece_type(const Position& pos, EvalContext& ctx, Score& mobility) {
  constexpr Color Them = opponent(Us);
  const Bitboard mobility_area = ~pos.color_pieces(Us) & ~ctx.attack_map[Them][PAWN];
  const PawnInfo& pe = ctx.pawn_entry;
  Score score = 0;

  for (const Square* sq = pos.squares(Us, Pt); *sq != NO_SQUARE; ++sq) {
    Square s = *sq;

    // Attacks, with x-rays: a bishop sees through its own queens, a rook through its own
    // rooks and queens, so batteries count their full reach.
    Bitboard b = Pt == KNIGHT   ? LeaperAttacks[KNIGHT][s]
                 : Pt == BISHOP ? bishop_attacks(s, pos.pieces() ^ pos.pieces(Us, QUEEN))
                 : Pt == ROOK   ? rook_attacks(s, pos.pieces() ^ pos.pieces(Us, ROOK, QUEEN))
                                : queen_attacks(s, pos.pieces());
    ctx.attack_map[Us][Pt] |= b;

    // Pieces that reach the enemy king ring feed the king-danger count.
    if (b & ctx.king_ring[Them]) {
      ctx.ring_attackers[Us]++;
      ctx.ring_attack_weight[Us] += KingAttackWeight[Pt];
      ctx.adjacent_attacks[Us] += popcount_small(b & ctx.attack_map[Them][KING]);
    }

    // Mobility over the squares not held by own pieces nor covered by enemy pawns.
    int n = Pt == QUEEN ? popcount(b & mobility_area) : popcount_small(b & mobility_area);
    mobility += MobilityScore[Pt][n];

    // A piece hit by a pawn has to move.
    if (ctx.attack_map[Them][PAWN] & SquareMask[s]) score -= PawnAttackedPenalty[Pt];

    // Minor pieces: outposts, and in Chess960 a bishop shut in its corner.
    if (Pt == KNIGHT || Pt == BISHOP) score += outpost_bonus<Us, Pt>(pos, ctx, s);
    if (Pt == BISHOP && pos.is_chess960()) score -= corner_bishop_penalty<Us>(pos, s);

    // Rooks and queens on the seventh rank against a king on the eighth.
    if ((Pt == ROOK || Pt == QUEEN) && relative_rank(Us, rank_of(s)) == RANK_7 &&
        relative_rank(Us, rank_of(pos.king_square(Them))) == RANK_8)
      score += Pt == ROOK ? RookSeventhBonus : QueenSeventhBonus;

    if (Pt == ROOK) {
      int file_bit = 1 << file_of(s);
      if (pe.pawnless_files[Us] & file_bit)
        score += (pe.pawnless_files[Them] & file_bit) ? OpenFileRookBonus : HalfOpenFileRookBonus;
      else if (n <= TRAPPED_ROOK_MAX_MOBILITY)
        score -= trapped_rook_penalty<Us>(pos, pe, s, n);
    }
  }
  return score;
}

}  // namespace

template <Color Us>
Score evaluate_pieces(const Position& pos, EvalContext& ctx, PieceWalk& walk) {
  walk.mobility = 0;
  walk.by_type[KNIGHT] = evaluate_piece_type<Us, KNIGHT>(pos, ctx, walk.mobility);
  walk.by_type[BISHOP] = evaluate_piece_type<Us, BISHOP>(pos, ctx, walk.mobility);
  walk.by_type[ROOK] = evaluate_piece_type<Us, ROOK>(pos, ctx, walk.mobility);
  walk.by_type[QUEEN] = evaluate_piece_type<Us, QUEEN>(pos, ctx, walk.mobility);
  return walk.by_type[KNIGHT] + walk.by_type[BISHOP] + walk.by_type[ROOK] + walk.by_type[QUEEN];
}

template <Color Us>
Score evaluate_threats(const Position& pos, const EvalContext& ctx) {
  constexpr Color Them = opponent(Us);
  Bitboard weak = pos.color_pieces(Them) & ~ctx.attack_map[Them][PAWN] & ctx.attack_map[Us][0];
  if (!weak) return 0;

  // Each (attacker type, victim type) pair counts once; the king is never a victim.
  Score score = 0;
  for (PieceType attacker = KNIGHT; attacker <= QUEEN; ++attacker) {
    Bitboard targets = weak & ctx.attack_map[Us][attacker];
    if (!targets) continue;
    for (PieceType victim = PAWN; victim <= QUEEN; ++victim)
      if (targets & pos.type_pieces(victim)) score += ThreatValue[attacker][victim];
  }
  return score;
}

template Score evaluate_pieces<WHITE>(const Position&, EvalContext&, PieceWalk&);
template Score evaluate_pieces<BLACK>(const Position&, EvalContext&, PieceWalk&);
template Score evaluate_threats<WHITE>(const Position&, const EvalContext&);
template Score evaluate_threats<BLACK>(const Position&, const EvalContext&);
