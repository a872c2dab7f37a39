// Legality and checks: attackers of a square, pinned pieces, the check context, whether a
// move gives check, the legality test of pseudo-legal moves and what a move attacks.
#include "position/position.h"

namespace {

// Own pieces standing alone between the king of `king_color` and a slider of `slider_color`.
inline Bitboard blockers_of(const Position& pos, Color king_color, Color slider_color,
                            Color blocker_color) {
  const Square k = pos.king_square(king_color);
  Bitboard result = 0;
  Bitboard candidates = (pos.pieces(slider_color, BISHOP, QUEEN) & EmptyBoardAttacks[BISHOP][k]) |
                        (pos.pieces(slider_color, ROOK, QUEEN) & EmptyBoardAttacks[ROOK][k]);
  while (candidates) {
    const Bitboard b = Between[k][take_lowest(candidates)] & pos.pieces();
    // An empty b means the slider already reaches the king, and two or more pieces shield each
    // other, so neither case counts. With the king on e1 and an enemy rook on e8, a lone own
    // knight on e4 is found; a second piece on e6 would drop it.
    if (b && !several(b) && (b & pos.color_pieces(blocker_color))) result |= b;
  }
  return result;
}

}  // namespace

// Looks outward from s: a white pawn on s would hit exactly the squares from which black pawns
// attack s, hence the crossed colours. The result holds pieces of both sides, so callers mask it
// with a colour. Only the slider rays depend on occ.
Bitboard Position::attackers(Square s, Bitboard occ) const {
  return (LeaperAttacks[W_PAWN][s] & pieces(BLACK, PAWN)) |
         (LeaperAttacks[B_PAWN][s] & pieces(WHITE, PAWN)) |
         (LeaperAttacks[KNIGHT][s] & type_pieces(KNIGHT)) |
         (LeaperAttacks[KING][s] & type_pieces(KING)) |
         (rook_attacks(s, occ) & type_pieces(ROOK, QUEEN)) |
         (bishop_attacks(s, occ) & type_pieces(BISHOP, QUEEN));
}

Bitboard Position::piece_attacks(Piece p, Square s, Bitboard occ) const {
  switch (type_of(p)) {
    case BISHOP:
      return bishop_attacks(s, occ);
    case ROOK:
      return rook_attacks(s, occ);
    case QUEEN:
      return queen_attacks(s, occ);
    default:
      return LeaperAttacks[p][s];
  }
}

Bitboard Position::pinned_set() const {
  const Color us = side_to_move;
  return blockers_of(*this, us, opponent(us), us);
}

CheckContext Position::make_check_context() const {
  const Color us = side_to_move, them = opponent(us);
  CheckContext ctx;
  ctx.enemy_king = king_square(them);
  ctx.pinned = pinned_set();
  // The same search with the roles changed: our own pieces between the enemy king and our sliders,
  // which can uncover a check by leaving the line.
  ctx.discovered_candidates = blockers_of(*this, them, us, us);
  ctx.check_squares[NO_PIECE_TYPE] = 0;
  // Pawn squares come from the enemy's pawn attacks out of its king's square: a black king on e8
  // gives d7 and f7, where a white pawn checks.
  ctx.check_squares[PAWN] = LeaperAttacks[make_piece(them, PAWN)][ctx.enemy_king];
  ctx.check_squares[KNIGHT] = LeaperAttacks[KNIGHT][ctx.enemy_king];
  ctx.check_squares[BISHOP] = bishop_attacks(ctx.enemy_king, occupied);
  ctx.check_squares[ROOK] = rook_attacks(ctx.enemy_king, occupied);
  ctx.check_squares[QUEEN] = ctx.check_squares[BISHOP] | ctx.check_squares[ROOK];
  ctx.check_squares[KING] = 0;
  ctx.check_squares[7] = 0;
  return ctx;
}

bool Position::special_move_gives_check(Move m, const CheckContext& ctx) const {
  const Color us = side_to_move;
  const Square from = from_square(m), to = to_square(m);

  // The promoted piece's attacks, both pawns leaving their squares in en passant, and the
  // rook's new square after castling.
  switch (kind_of(m)) {
    case NORMAL:
      return false;
    case PROMOTION:
      // The pawn's start square is cleared because the new piece can look back through it: a queen
      // promoted from e7 to e8 checks a king on e1 along an otherwise empty file.
      return piece_attacks(make_piece(us, promotion_type(m)), to, occupied ^ SquareMask[from]) &
             SquareMask[ctx.enemy_king];
    case EN_PASSANT: {
      const Square capsq = make_square(file_of(to), rank_of(from));
      const Bitboard b = (occupied ^ SquareMask[from] ^ SquareMask[capsq]) | SquareMask[to];
      return (rook_attacks(ctx.enemy_king, b) & pieces(us, ROOK, QUEEN)) ||
             (bishop_attacks(ctx.enemy_king, b) & pieces(us, BISHOP, QUEEN));
    }
    default: {
      Square kto, rto;
      castling_destinations(us, from, to, kto, rto);
      // For castling, to is the rook's start square. Both starts are cleared before the
      // destinations are set, so squares that overlap end up occupied.
      const Bitboard b =
          (occupied & ~SquareMask[from] & ~SquareMask[to]) | SquareMask[rto] | SquareMask[kto];
      return rook_attacks(rto, b) & SquareMask[ctx.enemy_king];
    }
  }
}

bool Position::king_or_en_passant_is_legal(Move m) const {
  const Color us = side_to_move, them = opponent(us);
  const Square from = from_square(m), to = to_square(m);
  const Square k = king_square(us);

  // En passant: both pawns leave their squares, which can uncover a slider.
  if (kind_of(m) == EN_PASSANT) {
    const Square capsq = en_passant_victim(us, to);
    const Bitboard b = (occupied ^ SquareMask[from] ^ SquareMask[capsq]) | SquareMask[to];
    // With a white king on a5, pawns on b5 and c5 and a black rook on h5, capturing from b5 to c6
    // empties both squares and opens the rank to the king.
    return !(rook_attacks(k, b) & pieces(them, ROOK, QUEEN)) &&
           !(bishop_attacks(k, b) & pieces(them, BISHOP, QUEEN));
  }

  // King moves: castling was checked by the generator; other steps need a safe square.
  if (kind_of(m) == CASTLING) return true;
  return !(attackers(to) & color_pieces(them));
}

bool Position::move_attacks(Move m, Square s) const {
  const Square from = from_square(m), to = to_square(m);
  const Piece piece = board[from];
  const Bitboard occ = occupied ^ SquareMask[from] ^ SquareMask[to];
  if (piece_attacks(piece, to, occ) & SquareMask[s]) return true;
  // Own sliders that reach s once the piece has moved, less those that were in line with s before.
  // A knight leaving a4 for c5 lets a rook on a1 attack a8.
  const Bitboard uncovered = (type_pieces(BISHOP, QUEEN) & bishop_attacks(s, occ)) |
                             (type_pieces(ROOK, QUEEN) & rook_attacks(s, occ));
  return (uncovered & color_pieces(color_of(piece)) &
          ~(bishop_attacks(s, occupied) | rook_attacks(s, occupied))) != 0;
}
