// Legality, checks and draws: attackers of a square, pinned pieces, the check context,
// the legality and plausibility tests of moves, and the draw rules.
#include "movegen/movegen.h"
#include "position/position.h"

namespace {

constexpr Value MATERIAL_DRAW_LIMIT = 837;  // below: at most one minor piece in all
constexpr int FIFTY_MOVE_PLIES = 100;
constexpr int MIN_REPETITION_DISTANCE = 4;

// Own pieces standing alone between the king of `king_color` and a slider of `slider_color`.
Bitboard blockers_of(const Position& pos, Color king_color, Color slider_color,
                     Color blocker_color) {
  const Square k = pos.king_square(king_color);
  Bitboard result = 0;
  Bitboard candidates = (pos.pieces(slider_color, BISHOP, QUEEN) & EmptyBoardAttacks[BISHOP][k]) |
                        (pos.pieces(slider_color, ROOK, QUEEN) & EmptyBoardAttacks[ROOK][k]);
  while (candidates) {
    const Bitboard b = Between[k][take_lowest(candidates)] & pos.pieces();
    if (b && !several(b) && (b & pos.color_pieces(blocker_color))) result |= b;
  }
  return result;
}

}  // namespace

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
  ctx.discovered_candidates = blockers_of(*this, them, us, us);
  ctx.check_squares[NO_PIECE_TYPE] = 0;
  ctx.check_squares[PAWN] = LeaperAttacks[make_piece(them, PAWN)][ctx.enemy_king];
  ctx.check_squares[KNIGHT] = LeaperAttacks[KNIGHT][ctx.enemy_king];
  ctx.check_squares[BISHOP] = bishop_attacks(ctx.enemy_king, occupied);
  ctx.check_squares[ROOK] = rook_attacks(ctx.enemy_king, occupied);
  ctx.check_squares[QUEEN] = ctx.check_squares[BISHOP] | ctx.check_squares[ROOK];
  ctx.check_squares[KING] = 0;
  ctx.check_squares[7] = 0;
  return ctx;
}

bool Position::gives_check(Move m, const CheckContext& ctx) const {
  const Color us = side_to_move;
  const Square from = from_square(m), to = to_square(m);
  const PieceType pt = type_of(board[from]);

  // 1. Direct check.
  if (ctx.check_squares[pt] & SquareMask[to]) return true;

  // 2. Discovered check, unless a pawn or king stays on the line it blocks.
  if (ctx.discovered_candidates & SquareMask[from]) {
    if (pt != PAWN && pt != KING) return true;
    if (!on_one_line(from, to, ctx.enemy_king)) return true;
  }

  switch (kind_of(m)) {
    case NORMAL:
      return false;
    case PROMOTION:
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
      const Bitboard b =
          (occupied & ~SquareMask[from] & ~SquareMask[to]) | SquareMask[rto] | SquareMask[kto];
      return rook_attacks(rto, b) & SquareMask[ctx.enemy_king];
    }
  }
}

bool Position::is_legal(Move m, Bitboard pinned) const {
  const Color us = side_to_move, them = opponent(us);
  const Square from = from_square(m), to = to_square(m);
  const Square k = king_square(us);

  // 1. En passant: both pawns leave their squares, which can uncover a slider.
  if (kind_of(m) == EN_PASSANT) {
    const Square capsq = en_passant_victim(us, to);
    const Bitboard b = (occupied ^ SquareMask[from] ^ SquareMask[capsq]) | SquareMask[to];
    return !(rook_attacks(k, b) & pieces(them, ROOK, QUEEN)) &&
           !(bishop_attacks(k, b) & pieces(them, BISHOP, QUEEN));
  }

  // 2. King moves: castling was checked by the generator; other steps need a safe square.
  if (from == k) {
    if (kind_of(m) == CASTLING) return true;
    return !(attackers(to) & color_pieces(them));
  }

  // 3. Other pieces: a pinned piece may only move along its pin line.
  return !(pinned & SquareMask[from]) || on_one_line(from, to, k);
}

bool Position::is_plausible(Move m) const {
  const Color us = side_to_move, them = opponent(us);
  const Square from = from_square(m), to = to_square(m);

  // 1. Special kinds are rare in the table and killers: compare with the legal list.
  if (kind_of(m) != NORMAL) return LegalMoves(*this).contains(m);

  // 2. A normal move carries no promotion bits.
  if (m & 0x3000) return false;

  // 3. Own piece on from, no own piece on to.
  const Piece piece = board[from];
  if (piece == NO_PIECE || color_of(piece) != us) return false;
  if (color_of(board[to]) == us) return false;

  // 4. Pieces move by their attack pattern; 5. pawns by their own rules.
  if (type_of(piece) != PAWN) {
    if (!(piece_attacks(piece, from, occupied) & SquareMask[to])) return false;
  } else {
    if (us == WHITE ? to <= from : to >= from) return false;
    if (rank_of(to) == RANK_1 || rank_of(to) == RANK_8) return false;
    const int step = us == WHITE ? to - from : from - to;
    const int file_gap =
        file_of(from) > file_of(to) ? file_of(from) - file_of(to) : file_of(to) - file_of(from);
    switch (step) {
      case 7:
      case 9:
        if (color_of(board[to]) != them || file_gap != 1) return false;
        break;
      case 8:
        if (board[to] != NO_PIECE) return false;
        break;
      case 16: {
        const Square passed = from + pawn_push(us);
        if (rank_of(to) != relative_rank(us, RANK_4) || board[to] != NO_PIECE ||
            board[passed] != NO_PIECE)
          return false;
        break;
      }
      default:
        return false;
    }
  }

  // 6. In check the move must answer it.
  if (!in_check()) return true;
  if (type_of(piece) == KING)
    return !(attackers(to, occupied ^ SquareMask[from]) & color_pieces(them));
  const Bitboard checking = checkers();
  if (several(checking)) return false;
  const Square checker = lsb(checking);
  return ((checking | Between[checker][king_square(us)]) & SquareMask[to]) != 0;
}

bool Position::move_attacks(Move m, Square s) const {
  const Square from = from_square(m), to = to_square(m);
  const Piece piece = board[from];
  const Bitboard occ = occupied ^ SquareMask[from] ^ SquareMask[to];
  if (piece_attacks(piece, to, occ) & SquareMask[s]) return true;
  const Bitboard uncovered = (type_pieces(BISHOP, QUEEN) & bishop_attacks(s, occ)) |
                             (type_pieces(ROOK, QUEEN) & rook_attacks(s, occ));
  return (uncovered & color_pieces(color_of(piece)) &
          ~(bishop_attacks(s, occupied) | rook_attacks(s, occupied))) != 0;
}

bool Position::is_drawn() const {
  // 1. Not enough material to mate.
  if (!type_pieces(PAWN) &&
      non_pawn_material(WHITE) + non_pawn_material(BLACK) < MATERIAL_DRAW_LIMIT)
    return true;

  // 2. Fifty-move rule; a mate delivered on the hundredth half-move still counts.
  if (rule50() >= FIFTY_MOVE_PLIES && (!in_check() || LegalMoves(*this).size() > 0)) return true;

  // 3. Repetition within the reversible stretch, at even distances of four plies or more.
  const int reversible = rule50() < plies_from_null() ? rule50() : plies_from_null();
  if (reversible >= MIN_REPETITION_DISTANCE) {
    const PositionState* st = state->previous->previous;
    for (int distance = MIN_REPETITION_DISTANCE; distance <= reversible; distance += 2) {
      st = st->previous->previous;
      if (st->key == state->key) return true;
    }
  }
  return false;
}
