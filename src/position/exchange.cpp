// Static exchange evaluation: the material balance of the capture sequence on one square,
// each side recapturing with its least valuable attacker and free to stop at any point.
#include "position/position.h"

namespace {

constexpr Value KING_CAPTURE_PENALTY = 25210;  // ten queens: a king may not be recaptured
constexpr int SWAP_LIST_SIZE = 32;

}  // namespace

Value Position::static_exchange_sign(Move m) const {
  if (MgPieceValue[board[to_square(m)]] >= MgPieceValue[board[from_square(m)]]) return 1;
  return static_exchange(m);
}

Value Position::static_exchange(Move m) const {
  // Castling exchanges nothing.
  if (kind_of(m) == CASTLING) return 0;

  const Square from = from_square(m), to = to_square(m);
  Color stm = color_of(board[from]);
  Bitboard occ;
  Value first_victim;

  // The first victim: the piece on the target, or the pawn taken en passant.
  if (kind_of(m) == EN_PASSANT) {
    const Square capsq = en_passant_victim(stm, to);
    occ = occupied ^ SquareMask[from] ^ SquareMask[capsq];
    first_victim = MgPieceValue[PAWN];
  } else {
    occ = occupied ^ SquareMask[from];
    first_victim = MgPieceValue[board[to]];
  }

  // No recapture: the capture simply wins its victim.
  Bitboard all_attackers = attackers(to, occ);
  stm = opponent(stm);
  Bitboard stm_attackers = all_attackers & color_occupancy[stm];
  if (!stm_attackers) return first_victim;

  // The sides alternate captures on the square, each with its least valuable attacker;
  // every capture may uncover a slider behind it. swap[n] is the balance for the side
  // making capture n if the sequence stops there. Capturing with the king while the
  // opponent still attacks would be illegal, so it ends the list with a prohibitive loss.
  Value swap[SWAP_LIST_SIZE];
  swap[0] = first_victim;
  int n = 1;
  PieceType victim = type_of(board[from]);
  do {
    PieceType pt = PAWN;
    while (!(stm_attackers & type_occupancy[pt])) ++pt;
    const Bitboard b = stm_attackers & type_occupancy[pt];
    occ ^= b & (~b + 1);
    // Only a line through the square can open: a pawn or bishop stands on a diagonal of it,
    // a rook on its rank or file, a knight on neither; a queen or king may stand on either.
    if (pt == PAWN || pt == BISHOP || pt >= QUEEN)
      all_attackers |= bishop_attacks(to, occ) & type_pieces(BISHOP, QUEEN);
    if (pt == ROOK || pt >= QUEEN)
      all_attackers |= rook_attacks(to, occ) & type_pieces(ROOK, QUEEN);
    all_attackers &= occ;
    stm = opponent(stm);
    stm_attackers = all_attackers & color_occupancy[stm];
    swap[n] = MgPieceValue[victim] - swap[n - 1];
    ++n;
    victim = pt;
    if (pt == KING && stm_attackers) {
      swap[n++] = KING_CAPTURE_PENALTY;
      break;
    }
  } while (stm_attackers && n < SWAP_LIST_SIZE - 1);

  // From the end backwards, each side takes the better of capturing and standing pat.
  while (--n) swap[n - 1] = swap[n - 1] < -swap[n] ? swap[n - 1] : -swap[n];
  return swap[0];
}
