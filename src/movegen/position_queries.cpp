// Position queries that consult the legal move list: the plausibility test of a move code
// and the draw rules. They are Position's own operations, kept beside the move generator.
#include "movegen/movegen.h"
#include "position/position.h"

namespace {

constexpr int PROMOTION_TYPE_BITS = 0x3000;
constexpr Value MATERIAL_DRAW_LIMIT = 837;  // below: at most one minor piece in all
constexpr int FIFTY_MOVE_PLIES = 100;
constexpr int MIN_REPETITION_DISTANCE = 4;

}  // namespace

// A stored move code (from the transposition table or a killer slot) may come from another
// position. It is plausible when the side to move could play it here as a pseudo-legal move
// that, in check, may answer the check; legality proper is left to is_legal.
bool Position::is_plausible(Move m) const {
  const Color us = side_to_move, them = opponent(us);
  const Square from = from_square(m), to = to_square(m);

  // Castling, en passant and promotions are rare among stored moves and have the most
  // conditions, so the legal list settles them.
  if (kind_of(m) != NORMAL) return LegalMoves(*this).contains(m);

  if (m & PROMOTION_TYPE_BITS) return false;
  const Piece piece = board[from];
  if (piece == NO_PIECE || color_of(piece) != us) return false;
  if (color_of(board[to]) == us) return false;

  // Pieces move along their attack sets; a pawn forward, capturing diagonally, pushing onto
  // empty squares, two steps only from its start rank, and never onto the last rank (that
  // would be a promotion).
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

  // In check, a king step must leave the attacked squares, seen with the king gone from its
  // square; any other move must take the single checker or step onto its line.
  if (!in_check()) return true;
  if (type_of(piece) == KING)
    return !(attackers(to, occupied ^ SquareMask[from]) & color_pieces(them));
  const Bitboard checking = checkers();
  if (several(checking)) return false;
  const Square checker = lsb(checking);
  return ((checking | Between[checker][king_square(us)]) & SquareMask[to]) != 0;
}

// A draw by material or by rule, as the search scores it.
bool Position::is_drawn() const {
  // Without pawns, at most one minor piece in all cannot mate.
  if (!type_pieces(PAWN) &&
      non_pawn_material(WHITE) + non_pawn_material(BLACK) < MATERIAL_DRAW_LIMIT)
    return true;

  // The fifty-move rule, unless the hundredth half-move delivered mate.
  if (rule50() >= FIFTY_MOVE_PLIES && (!in_check() || LegalMoves(*this).size() > 0)) return true;

  // A repetition: only positions since the last capture, pawn move or null move can recur,
  // with the same side to move, so at even distances of four plies or more.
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
