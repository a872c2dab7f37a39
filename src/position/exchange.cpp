// Static exchange evaluation: the material balance of the capture sequence on one square,
// each side recapturing with its least valuable attacker and free to stop at any point.
#include <algorithm>

#include "position/position.h"

namespace {

constexpr Value KING_CAPTURE_PENALTY = 25210;  // ten queens: a king may not be recaptured
constexpr int SWAP_LIST_SIZE = 32;             // the longest sequence followed, in entries
constexpr Value UNBOUNDED = 1 << 20;           // beyond any balance of a sequence

// Attacker types whose capture may open a line through the square: diagonal (pawn, bishop,
// queen, king) and straight (rook, queen, king).
constexpr unsigned DIAGONAL_OPENERS = (1u << PAWN) | (1u << BISHOP) | (1u << QUEEN) | (1u << KING);
constexpr unsigned STRAIGHT_OPENERS = (1u << ROOK) | (1u << QUEEN) | (1u << KING);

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

  // Only sliders on the square's lines can attack it now or be uncovered later; a line
  // without one never needs an attack lookup. The moving piece has left occ: it is an
  // attacker of its own side, which the sequence removes after the first capture anyway.
  const Bitboard diagonal = type_pieces(BISHOP, QUEEN) & EmptyBoardAttacks[BISHOP][to] & occ;
  const Bitboard straight = type_pieces(ROOK, QUEEN) & EmptyBoardAttacks[ROOK][to] & occ;
  Bitboard all_attackers = ((LeaperAttacks[W_PAWN][to] & pieces(BLACK, PAWN)) |
                            (LeaperAttacks[B_PAWN][to] & pieces(WHITE, PAWN)) |
                            (LeaperAttacks[KNIGHT][to] & type_pieces(KNIGHT)) |
                            (LeaperAttacks[KING][to] & type_pieces(KING))) &
                           occ;
  all_attackers |= (bishop_attacks(to, occ) & diagonal) | (rook_attacks(to, occ) & straight);

  // No recapture: the capture simply wins its victim.
  stm = opponent(stm);
  Bitboard stm_attackers = all_attackers & color_occupancy[stm];
  if (!stm_attackers) return first_victim;

  // The sliders behind others, which a capture may still uncover.
  Bitboard hidden_diagonal = diagonal & ~all_attackers;
  Bitboard hidden_straight = straight & ~all_attackers;

  // The sides alternate captures on the square, each with its least valuable attacker;
  // every capture may uncover a slider behind it. Entry n of the sequence is the balance
  // for the side making capture n if the sequence stops there; capturing with the king
  // while the opponent still attacks would be illegal, so it ends the sequence with a
  // prohibitive loss. Each side takes the better of capturing and standing pat, which
  // makes the result min(entry 0, -min(entry 1, -min(entry 2, ...))). That nesting is
  // folded as the entries come: the result is min(high, max(low, +-x)) of the value x of
  // the rest of the sequence, so each entry only narrows [low, high] and the sign flips.
  Value low = -UNBOUNDED, high = UNBOUNDED;
  bool plus = true;
  const auto fold = [&](Value e) {
    const Value narrowed_high = std::min(high, std::max(low, e));
    const Value narrowed_low = std::max(low, -e);
    high = plus ? narrowed_high : high;
    low = plus ? low : narrowed_low;
    plus = !plus;
  };
  Value entry = first_victim;
  int n = 1;
  PieceType victim = type_of(board[from]);
  for (;;) {
    // The least valuable attacker, without a branch per piece type; the king when no
    // other piece attacks.
    unsigned present = 1u << KING;
    for (PieceType t = PAWN; t < KING; ++t)
      present |= static_cast<unsigned>((stm_attackers & type_occupancy[t]) != 0) << t;
    const PieceType pt = lsb(present);
    const Bitboard b = stm_attackers & type_occupancy[pt];
    occ ^= b & (~b + 1);
    // Only a line through the square can open: a pawn or bishop stands on a diagonal of it,
    // a rook on its rank or file, a knight on neither; a queen or king may stand on either.
    // One test each: the line needs a lookup only when it hides a slider.
    if (hidden_diagonal & (Bitboard(0) - ((DIAGONAL_OPENERS >> pt) & 1))) {
      const Bitboard uncovered = bishop_attacks(to, occ) & hidden_diagonal;
      all_attackers |= uncovered;
      hidden_diagonal ^= uncovered;
    }
    if (hidden_straight & (Bitboard(0) - ((STRAIGHT_OPENERS >> pt) & 1))) {
      const Bitboard uncovered = rook_attacks(to, occ) & hidden_straight;
      all_attackers |= uncovered;
      hidden_straight ^= uncovered;
    }
    all_attackers &= occ;
    stm = opponent(stm);
    stm_attackers = all_attackers & color_occupancy[stm];

    // Fold the previous entry in and start the next one.
    const Value next = MgPieceValue[victim] - entry;
    fold(entry);
    entry = next;
    ++n;
    victim = pt;
    if (!stm_attackers) break;
    if (pt == KING) {
      fold(entry);
      entry = KING_CAPTURE_PENALTY;
      break;
    }
    if (n >= SWAP_LIST_SIZE - 1) break;
  }
  return std::min(high, std::max(low, plus ? entry : -entry));
}
