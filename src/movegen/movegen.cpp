// Move generation over bitboards: pawn sets are shifted whole, pieces are served from their
// piece lists, castling and king evasions are checked completely, the rest lazily.
#include "movegen/movegen.h"

#include "position/position.h"

namespace {

// The squares of a rank counted from the side of colour Us.
template <Color Us>
constexpr Bitboard relative_rank_mask(Rank r) {
  return 0xFFULL << (8 * relative_rank(Us, r));
}

inline ScoredMove* emit(ScoredMove* list, Move m) {
  list->move = m;
  return list + 1;
}

// First capture direction: towards the h-file for White (+9), the a-file for Black (-9).
template <Color Us>
inline Bitboard shift_capture_first(Bitboard b) {
  return Us == WHITE ? shift_up_right(b) : shift_down_left(b);
}

template <Color Us>
inline Bitboard shift_capture_second(Bitboard b) {
  return Us == WHITE ? shift_up_left(b) : shift_down_right(b);
}

// Single pushes onto the squares of single, then double pushes onto those of twice.
template <Color Us>
inline ScoredMove* emit_pushes(ScoredMove* list, Bitboard single, Bitboard twice) {
  while (single) {
    const Square to = take_lowest(single);
    list = emit(list, encode_move(to - pawn_push(Us), to));
  }
  while (twice) {
    const Square to = take_lowest(twice);
    list = emit(list, encode_move(to - 2 * pawn_push(Us), to));
  }
  return list;
}

template <GenKind Kind>
inline ScoredMove* emit_promotions(ScoredMove* list, Square from, Square to, Square enemy_king) {
  if (Kind == GEN_CAPTURES || Kind == GEN_PSEUDO_LEGAL || Kind == GEN_EVASIONS)
    list = emit(list, encode_promotion(from, to, QUEEN));
  if (Kind == GEN_QUIETS || Kind == GEN_PSEUDO_LEGAL || Kind == GEN_EVASIONS) {
    list = emit(list, encode_promotion(from, to, ROOK));
    list = emit(list, encode_promotion(from, to, BISHOP));
    list = emit(list, encode_promotion(from, to, KNIGHT));
  }
  if (Kind == GEN_QUIET_CHECKS && (LeaperAttacks[KNIGHT][to] & SquareMask[enemy_king]))
    list = emit(list, encode_promotion(from, to, KNIGHT));
  return list;
}

template <Color Us, GenKind Kind>
ScoredMove* generate_promotions(const Position& pos, ScoredMove* list, Bitboard promoting,
                                Bitboard enemies, Bitboard empty, Square enemy_king) {
  constexpr int FIRST = Us == WHITE ? 9 : -9;
  constexpr int SECOND = Us == WHITE ? 7 : -7;
  (void)pos;
  for (Bitboard b = shift_capture_first<Us>(promoting) & enemies; b;) {
    const Square to = take_lowest(b);
    list = emit_promotions<Kind>(list, to - FIRST, to, enemy_king);
  }
  for (Bitboard b = shift_capture_second<Us>(promoting) & enemies; b;) {
    const Square to = take_lowest(b);
    list = emit_promotions<Kind>(list, to - SECOND, to, enemy_king);
  }
  for (Bitboard b = shift_forward<Us>(promoting) & empty; b;) {
    const Square to = take_lowest(b);
    list = emit_promotions<Kind>(list, to - pawn_push(Us), to, enemy_king);
  }
  return list;
}

template <Color Us, GenKind Kind>
ScoredMove* generate_pawn_moves(const Position& pos, ScoredMove* list, Bitboard target) {
  constexpr Color Them = opponent(Us);
  constexpr int FIRST = Us == WHITE ? 9 : -9;
  constexpr int SECOND = Us == WHITE ? 7 : -7;
  constexpr Bitboard RANK_7_MASK = relative_rank_mask<Us>(RANK_7);
  constexpr Bitboard RANK_3_MASK = relative_rank_mask<Us>(RANK_3);
  static_assert(Kind != GEN_QUIET_CHECKS && Kind != GEN_LEGAL, "separate generators");

  const Bitboard pawns = pos.pieces(Us, PAWN);
  const Bitboard promoting = pawns & RANK_7_MASK, others = pawns & ~RANK_7_MASK;
  const Bitboard empty = ~pos.pieces();
  const Bitboard enemies =
      Kind == GEN_EVASIONS ? pos.color_pieces(Them) & target : pos.color_pieces(Them);

  // Pushes of the pawns that do not promote; a double push starts from a single push that
  // lands on the third rank.
  if (Kind != GEN_CAPTURES) {
    Bitboard single = shift_forward<Us>(others) & empty;
    Bitboard twice = shift_forward<Us>(single & RANK_3_MASK) & empty;
    if (Kind == GEN_EVASIONS) {
      single &= target;
      twice &= target;
    }
    list = emit_pushes<Us>(list, single, twice);
  }

  // Promotions, by capture in both directions and by push.
  if (promoting) {
    const Bitboard push_target = Kind == GEN_EVASIONS ? empty & target : empty;
    list = generate_promotions<Us, Kind>(pos, list, promoting, enemies, push_target, NO_SQUARE);
  }

  // Captures and en passant.
  if (Kind != GEN_QUIETS) {
    for (Bitboard b = shift_capture_first<Us>(others) & enemies; b;) {
      const Square to = take_lowest(b);
      list = emit(list, encode_move(to - FIRST, to));
    }
    for (Bitboard b = shift_capture_second<Us>(others) & enemies; b;) {
      const Square to = take_lowest(b);
      list = emit(list, encode_move(to - SECOND, to));
    }
    const Square ep = pos.ep_square();
    if (ep != NO_SQUARE) {
      // An evasion by en passant either takes the checking pawn or lands on the check line.
      if (Kind == GEN_EVASIONS && !(target & (SquareMask[ep - pawn_push(Us)] | SquareMask[ep])))
        return list;
      for (Bitboard b = LeaperAttacks[make_piece(Them, PAWN)][ep] & others; b;)
        list = emit(list, encode_en_passant(take_lowest(b), ep));
    }
  }
  return list;
}

template <PieceType Pt>
ScoredMove* generate_piece_moves(const Position& pos, ScoredMove* list, Color us, Bitboard target) {
  const Square* squares = pos.squares(us, Pt);
  for (Square from = *squares; from != NO_SQUARE; from = *++squares) {
    Bitboard b = pos.piece_attacks(Pt, from, pos.pieces()) & target;
    while (b) list = emit(list, encode_move(from, take_lowest(b)));
  }
  return list;
}

ScoredMove* generate_all_pieces(const Position& pos, ScoredMove* list, Color us, Bitboard target) {
  list = generate_piece_moves<KNIGHT>(pos, list, us, target);
  list = generate_piece_moves<BISHOP>(pos, list, us, target);
  list = generate_piece_moves<ROOK>(pos, list, us, target);
  return generate_piece_moves<QUEEN>(pos, list, us, target);
}

// Whether the castling rook, by leaving rfrom, could uncover an attack on the king's
// destination kto. They share only their rank, so it cannot when the rook stands on kto
// itself or on the edge file beyond kto (nothing lies behind it): the classical a- and
// h-file rooks never pay for the test. Not tied to Chess960 mode, because a standard-mode
// set-up with the king off the e-file keeps its rights (a rook on b1, a queen on a1).
inline bool rook_may_shield(Square kto, Square rfrom) {
  return rfrom < kto ? file_of(rfrom) != FILE_A : rfrom > kto && file_of(rfrom) != FILE_H;
}

// Castling on one side, with the path empty and the king's path unattacked. Never out of
// check; a king not in check needs no test of its own square, only of those it crosses.
ScoredMove* generate_castling(const Position& pos, ScoredMove* list, Color us, bool king_side) {
  const CastlingRight r = king_side ? kingside_right(us) : queenside_right(us);
  if (!pos.can_castle(r)) return list;
  if (pos.castling_path[r] & pos.pieces()) return list;
  if (pos.in_check()) return list;
  const Color them = opponent(us);
  const Square kfrom = pos.king_square(us), rfrom = pos.rook_of_right(r);
  Square kto, rto;
  castling_destinations(us, kfrom, rfrom, kto, rto);
  for (Bitboard b = rank_span(kfrom, kto) & SquareClearMask[kfrom]; b;)
    if (pos.attackers(take_lowest(b)) & pos.color_pieces(them)) return list;
  if (rook_may_shield(kto, rfrom) &&
      (pos.attackers(kto, pos.pieces() ^ SquareMask[rfrom]) & pos.color_pieces(them)))
    return list;
  return emit(list, encode_castling(kfrom, rfrom));
}

template <Color Us, GenKind Kind>
ScoredMove* generate_ordinary(const Position& pos, ScoredMove* list) {
  const Bitboard target = Kind == GEN_CAPTURES ? pos.color_pieces(opponent(Us))
                          : Kind == GEN_QUIETS ? ~pos.pieces()
                                               : ~pos.color_pieces(Us);
  list = generate_pawn_moves<Us, Kind>(pos, list, target);
  list = generate_all_pieces(pos, list, Us, target);
  const Square k = pos.king_square(Us);
  for (Bitboard b = LeaperAttacks[KING][k] & target; b;)
    list = emit(list, encode_move(k, take_lowest(b)));
  if (Kind != GEN_CAPTURES && pos.can_castle_any(Us)) {
    list = generate_castling(pos, list, Us, true);
    list = generate_castling(pos, list, Us, false);
  }
  return list;
}

template <Color Us>
ScoredMove* generate_evasions(const Position& pos, ScoredMove* list) {
  constexpr Color Them = opponent(Us);
  const Square k = pos.king_square(Us);
  const Bitboard checkers = pos.checkers();

  // Squares on the lines of sliding checkers, including those behind the king: the king
  // cannot step there, since the slider's attack passes through the square it leaves. A
  // queen checking diagonally from next to the king has rook lines past squares beside the
  // king that a piece may shield, so those count only as far as they really reach.
  Bitboard forbidden = 0;
  for (Bitboard b = checkers; b;) {
    const Square c = take_lowest(b);
    switch (type_of(pos.piece_on(c))) {
      case BISHOP:
        forbidden |= EmptyBoardAttacks[BISHOP][c];
        break;
      case ROOK:
        forbidden |= EmptyBoardAttacks[ROOK][c];
        break;
      case QUEEN:
        if (!Between[k][c] && (EmptyBoardAttacks[BISHOP][k] & SquareMask[c]))
          forbidden |= EmptyBoardAttacks[BISHOP][c] | rook_attacks(c, pos.pieces());
        else
          forbidden |= EmptyBoardAttacks[QUEEN][c];
        break;
      default:
        break;
    }
  }

  // King moves; against a double check nothing else helps.
  for (Bitboard b = LeaperAttacks[KING][k] & ~pos.color_pieces(Us) & ~forbidden; b;)
    list = emit(list, encode_move(k, take_lowest(b)));
  if (several(checkers)) return list;

  // Otherwise block the line or capture the checker.
  const Square checker = lsb(checkers);
  const Bitboard target = Between[checker][k] | SquareMask[checker];
  (void)Them;
  list = generate_pawn_moves<Us, GEN_EVASIONS>(pos, list, target);
  return generate_all_pieces(pos, list, Us, target);
}

// Quiet moves of the pieces of type Pt onto squares where they check the enemy king, except
// from squares of discovered checkers (those moves are generated as discovered checks); a
// slider is skipped when not even its empty-board attacks meet a checking square.
template <PieceType Pt>
ScoredMove* generate_direct_checks(const Position& pos, const CheckContext& ctx, ScoredMove* list,
                                   Color us, Bitboard empty) {
  const Bitboard reach = ctx.check_squares[Pt] & empty;
  const Square* squares = pos.squares(us, Pt);
  for (Square from = *squares; from != NO_SQUARE; from = *++squares) {
    if (ctx.discovered_candidates & SquareMask[from]) continue;
    if (Pt != KNIGHT && !(EmptyBoardAttacks[Pt][from] & reach)) continue;
    Bitboard b = pos.piece_attacks(Pt, from, pos.pieces()) & reach;
    while (b) list = emit(list, encode_move(from, take_lowest(b)));
  }
  return list;
}

template <Color Us>
ScoredMove* generate_quiet_checks(const Position& pos, ScoredMove* list) {
  constexpr Color Them = opponent(Us);
  constexpr Bitboard RANK_7_MASK = relative_rank_mask<Us>(RANK_7);
  constexpr Bitboard RANK_3_MASK = relative_rank_mask<Us>(RANK_3);
  const CheckContext ctx = pos.make_check_context();
  const Bitboard empty = ~pos.pieces();
  const Square ek = ctx.enemy_king;

  // Discovered checks by pieces other than pawns; a king uncovers check only by leaving
  // the line to the enemy king.
  for (Bitboard b = ctx.discovered_candidates; b;) {
    const Square from = take_lowest(b);
    const Piece p = pos.piece_on(from);
    if (type_of(p) == PAWN) continue;
    Bitboard targets = pos.piece_attacks(p, from, pos.pieces()) & empty;
    if (type_of(p) == KING) targets &= ~EmptyBoardAttacks[QUEEN][ek];
    while (targets) list = emit(list, encode_move(from, take_lowest(targets)));
  }

  // Pawn pushes that check directly or uncover a check by leaving a file other than the
  // enemy king's, then checking knight promotions.
  const Bitboard pawns = pos.pieces(Us, PAWN);
  const Bitboard others = pawns & ~RANK_7_MASK;
  const Bitboard uncovering = others & ctx.discovered_candidates & ~FileMask[file_of(ek)];
  const Bitboard direct = ctx.check_squares[PAWN];
  Bitboard single = shift_forward<Us>(others) & empty;
  Bitboard twice = shift_forward<Us>(single & RANK_3_MASK) & empty;
  const Bitboard from_uncovering_once = shift_forward<Us>(uncovering);
  const Bitboard from_uncovering_twice = shift_forward<Us>(shift_forward<Us>(uncovering));
  single &= direct | from_uncovering_once;
  twice &= direct | from_uncovering_twice;
  list = emit_pushes<Us>(list, single, twice);
  if (const Bitboard promoting = pawns & RANK_7_MASK)
    list = generate_promotions<Us, GEN_QUIET_CHECKS>(pos, list, promoting, pos.color_pieces(Them),
                                                     empty, ek);

  // Direct checks by pieces not already moved as discovered checkers.
  list = generate_direct_checks<KNIGHT>(pos, ctx, list, Us, empty);
  list = generate_direct_checks<BISHOP>(pos, ctx, list, Us, empty);
  list = generate_direct_checks<ROOK>(pos, ctx, list, Us, empty);
  list = generate_direct_checks<QUEEN>(pos, ctx, list, Us, empty);

  // Castling that gives check: generated, then kept only when it checks.
  if (pos.can_castle_any(Us)) {
    for (int side = 0; side < 2; ++side) {
      ScoredMove* before = list;
      list = generate_castling(pos, list, Us, side == 0);
      if (list != before && !pos.gives_check(before->move, ctx)) list = before;
    }
  }
  return list;
}

template <Color Us, GenKind Kind>
ScoredMove* generate_for(const Position& pos, ScoredMove* list) {
  if constexpr (Kind == GEN_EVASIONS)
    return generate_evasions<Us>(pos, list);
  else if constexpr (Kind == GEN_QUIET_CHECKS)
    return generate_quiet_checks<Us>(pos, list);
  else
    return generate_ordinary<Us, Kind>(pos, list);
}

template <PieceType Pt>
Bitboard attacks_from(Square s, Bitboard occupied) {
  return Pt == KNIGHT   ? LeaperAttacks[KNIGHT][s]
         : Pt == BISHOP ? bishop_attacks(s, occupied)
         : Pt == ROOK   ? rook_attacks(s, occupied)
                        : queen_attacks(s, occupied);
}

// The legal moves of one piece type: a piece that is not pinned may make every move it has;
// a pinned one only those along the line through its king.
template <Color Us, PieceType Pt>
int count_piece_moves(const Position& pos, Bitboard target, Bitboard pinned, Square k) {
  int count = 0;
  const Square* squares = pos.squares(Us, Pt);
  for (Square from = *squares; from != NO_SQUARE; from = *++squares) {
    Bitboard b = attacks_from<Pt>(from, pos.pieces()) & target;
    if (!(pinned & SquareMask[from])) {
      count += Pt == QUEEN ? popcount(b) : popcount_small(b);
      continue;
    }
    while (b) count += on_one_line(from, take_lowest(b), k);
  }
  return count;
}

// The pawn moves of a side with no pinned pawn and no en passant capture: every pseudo-legal
// one is legal, so the sets are counted, a promotion four times.
template <Color Us>
int count_free_pawn_moves(const Position& pos) {
  constexpr Bitboard RANK_7_MASK = relative_rank_mask<Us>(RANK_7);
  constexpr Bitboard RANK_3_MASK = relative_rank_mask<Us>(RANK_3);
  constexpr int PROMOTION_KINDS = 4;
  const Bitboard pawns = pos.pieces(Us, PAWN);
  const Bitboard promoting = pawns & RANK_7_MASK, others = pawns & ~RANK_7_MASK;
  const Bitboard empty = ~pos.pieces(), enemies = pos.color_pieces(opponent(Us));
  const Bitboard single = shift_forward<Us>(others) & empty;
  const Bitboard twice = shift_forward<Us>(single & RANK_3_MASK) & empty;
  int count = popcount(single) + popcount_small(twice) +
              popcount(shift_capture_first<Us>(others) & enemies) +
              popcount(shift_capture_second<Us>(others) & enemies);
  if (promoting)
    count += PROMOTION_KINDS * (popcount_small(shift_forward<Us>(promoting) & empty) +
                                popcount_small(shift_capture_first<Us>(promoting) & enemies) +
                                popcount_small(shift_capture_second<Us>(promoting) & enemies));
  return count;
}

// The king's steps onto squares no enemy piece attacks, for a king not in check: the enemy
// pawns' and king's attacks are taken away as whole sets, and only the squares left are
// looked at one by one. The king may keep its square in the occupancy, since no slider's
// line passes through the square of a king that is not in check.
template <Color Us>
int count_safe_king_steps(const Position& pos, Square k, Bitboard target) {
  constexpr Color Them = opponent(Us);
  const Bitboard their_pawns = pos.pieces(Them, PAWN);
  Bitboard steps =
      LeaperAttacks[KING][k] & target &
      ~(shift_capture_first<Them>(their_pawns) | shift_capture_second<Them>(their_pawns) |
        LeaperAttacks[KING][pos.king_square(Them)]);
  const Bitboard knights = pos.pieces(Them, KNIGHT);
  const Bitboard straight = pos.pieces(Them, ROOK, QUEEN),
                 diagonal = pos.pieces(Them, BISHOP, QUEEN);
  int count = 0;
  while (steps) {
    const Square s = take_lowest(steps);
    count += !((LeaperAttacks[KNIGHT][s] & knights) | (rook_attacks(s, pos.pieces()) & straight) |
               (bishop_attacks(s, pos.pieces()) & diagonal));
  }
  return count;
}

// The legal moves of a side not in check, counted: a knight, bishop, rook or queen that is
// not pinned may make every pseudo-legal move it has, and so may every pawn when none is
// pinned and no en passant capture is open, so only the sizes of their target sets count.
// The other pawn moves, king moves and castling are generated and tested as the legal list
// tests them.
template <Color Us>
int count_legal_out_of_check(const Position& pos) {
  const Bitboard pinned = pos.pinned_set();
  const Square k = pos.king_square(Us);
  const Bitboard target = ~pos.color_pieces(Us);
  int count = count_piece_moves<Us, KNIGHT>(pos, target, pinned, k) +
              count_piece_moves<Us, BISHOP>(pos, target, pinned, k) +
              count_piece_moves<Us, ROOK>(pos, target, pinned, k) +
              count_piece_moves<Us, QUEEN>(pos, target, pinned, k);

  ScoredMove list[MOVE_LIST_SIZE];
  ScoredMove* last = list;
  if (!(pinned & pos.pieces(Us, PAWN)) && pos.ep_square() == NO_SQUARE)
    count += count_free_pawn_moves<Us>(pos);
  else
    last = generate_pawn_moves<Us, GEN_PSEUDO_LEGAL>(pos, last, target);
  count += count_safe_king_steps<Us>(pos, k, target);
  if (pos.can_castle_any(Us)) {
    last = generate_castling(pos, last, Us, true);
    last = generate_castling(pos, last, Us, false);
  }
  const Bitboard suspects = pinned | SquareMask[k];
  for (const ScoredMove* it = list; it != last; ++it) {
    const Move m = it->move;
    count += (!(suspects & SquareMask[from_square(m)]) && kind_of(m) != EN_PASSANT) ||
             pos.is_legal(m, pinned);
  }
  return count;
}

}  // namespace

template <GenKind Kind>
ScoredMove* generate_kind(const Position& pos, ScoredMove* list) {
  return pos.side() == WHITE ? generate_for<WHITE, Kind>(pos, list)
                             : generate_for<BLACK, Kind>(pos, list);
}

template <>
ScoredMove* generate_kind<GEN_LEGAL>(const Position& pos, ScoredMove* list) {
  // Pseudo-legal or evasion moves, filtered in place: a rejected move's place is taken by
  // the last remaining one. Only pinned pieces, king steps and en passant can be illegal,
  // so the others skip the test.
  const Bitboard pinned = pos.pinned_set();
  const Bitboard suspects = pinned | SquareMask[pos.king_square(pos.side())];
  ScoredMove* end = pos.in_check() ? generate_kind<GEN_EVASIONS>(pos, list)
                                   : generate_kind<GEN_PSEUDO_LEGAL>(pos, list);
  for (ScoredMove* cur = list; cur != end;) {
    const Move m = cur->move;
    if ((!(suspects & SquareMask[from_square(m)]) && kind_of(m) != EN_PASSANT) ||
        pos.is_legal(m, pinned))
      ++cur;
    else
      cur->move = (--end)->move;
  }
  return end;
}

template ScoredMove* generate_kind<GEN_CAPTURES>(const Position&, ScoredMove*);
template ScoredMove* generate_kind<GEN_QUIETS>(const Position&, ScoredMove*);
template ScoredMove* generate_kind<GEN_QUIET_CHECKS>(const Position&, ScoredMove*);
template ScoredMove* generate_kind<GEN_EVASIONS>(const Position&, ScoredMove*);
template ScoredMove* generate_kind<GEN_PSEUDO_LEGAL>(const Position&, ScoredMove*);

int count_legal_moves(const Position& pos) {
  if (pos.in_check()) {
    ScoredMove list[MOVE_LIST_SIZE];
    return static_cast<int>(generate_moves(pos, GEN_LEGAL, list) - list);
  }
  return pos.side() == WHITE ? count_legal_out_of_check<WHITE>(pos)
                             : count_legal_out_of_check<BLACK>(pos);
}
