// KPK bitbase: the stored table that start-up installs, and its construction by
// classification of the positions decided at once, then backward propagation through the
// moves until a whole pass decides nothing new.
#include "endgame/kpk_bitbase.h"

#include <cstring>
#include <vector>

#include "core/bitboard.h"

uint32_t KpkWinBits[KPK_WORDS];

namespace {

// Working state of one position during the build.
enum KpkState : uint8_t { PENDING = 0, IMPOSSIBLE = 1, WON = 2, DRAWN = 3 };

struct KpkPosition {
  Square wking, bking, pawn;
  Color side;
};

KpkPosition decode(int index) {
  const File pawn_file = (index >> 13) & 3;
  const Rank pawn_rank = ((index >> 15) & 7) + 1;
  return {(index >> 7) & 63, (index >> 1) & 63, make_square(pawn_file, pawn_rank), index & 1};
}

Bitboard king_attacks(Square s) { return LeaperAttacks[W_KING][s]; }
Bitboard pawn_attacks(Square s) { return LeaperAttacks[W_PAWN][s]; }
bool attacks(Bitboard set, Square s) { return (set & SquareMask[s]) != 0; }

// The state a position has before any move is looked at.
KpkState classify(const KpkPosition& k) {
  const Square w = k.wking, b = k.bking, p = k.pawn;
  const Rank rank = rank_of(p);

  // Placements that cannot occur: overlapping pieces, adjacent kings, and a Black king in
  // check with White to move.
  if (w == p || b == w || b == p) return IMPOSSIBLE;
  if (attacks(king_attacks(w), b)) return IMPOSSIBLE;
  if (attacks(pawn_attacks(p), b) && k.side == WHITE) return IMPOSSIBLE;

  // White to move with the pawn on the seventh: it queens safely unless its own king is in
  // the way or the Black king can take the new queen.
  if (rank == RANK_7 && k.side == WHITE) {
    const Square queening = p + pawn_push(WHITE);
    if (w != queening && (Distance[b][queening] > 1 || attacks(king_attacks(w), queening)))
      return WON;
  }

  // Black to move: stalemate, or the pawn falls to the king.
  if (k.side == BLACK) {
    const Bitboard covered = king_attacks(w) | pawn_attacks(p);
    if ((king_attacks(b) & ~covered) == 0) return DRAWN;
    if (attacks(king_attacks(b), p) && !attacks(king_attacks(w), p)) return DRAWN;
  }

  // Known draws: the Black king blockading the pawn from directly in front, the White king
  // in front of its pawn with the Black king in opposition and White to move, and the Black
  // king in the corner of a rook pawn.
  if (b == p + pawn_push(WHITE) && rank <= RANK_6) return DRAWN;

  if (w == p + pawn_push(WHITE) && b == p + 3 * pawn_push(WHITE) && rank <= RANK_4 &&
      k.side == WHITE)
    return DRAWN;

  if (b == SQ_A8 && file_of(p) == FILE_A) return DRAWN;

  return PENDING;
}

// White to move: won when some move wins, drawn when every legal move draws.
KpkState white_to_move(const std::vector<uint8_t>& states, const KpkPosition& k) {
  bool pending = false;
  auto look = [&](int index) {
    const uint8_t s = states[index];
    pending |= s == PENDING;
    return s == WON;
  };
  for (Bitboard to = king_attacks(k.wking); to;)
    if (look(kpk_index(take_lowest(to), k.bking, k.pawn, BLACK))) return WON;
  if (rank_of(k.pawn) <= RANK_6) {
    const int push = kpk_index(k.wking, k.bking, k.pawn + pawn_push(WHITE), BLACK);
    if (look(push)) return WON;
    if (rank_of(k.pawn) == RANK_2 && states[push] != IMPOSSIBLE &&
        look(kpk_index(k.wking, k.bking, k.pawn + 2 * pawn_push(WHITE), BLACK)))
      return WON;
  }
  return pending ? PENDING : DRAWN;
}

// Black to move: drawn when some move draws, won when every legal move loses.
KpkState black_to_move(const std::vector<uint8_t>& states, const KpkPosition& k) {
  bool pending = false;
  for (Bitboard to = king_attacks(k.bking); to;) {
    const uint8_t s = states[kpk_index(k.wking, take_lowest(to), k.pawn, WHITE)];
    if (s == DRAWN) return DRAWN;
    pending |= s == PENDING;
  }
  return pending ? PENDING : WON;
}

}  // namespace

void build_kpk() { std::memcpy(KpkWinBits, KpkStoredWinBits, sizeof(KpkWinBits)); }

void compute_kpk(uint32_t bits[KPK_WORDS]) {
  std::vector<uint8_t> states(KPK_POSITIONS);
  std::vector<int> pending;
  pending.reserve(KPK_POSITIONS);
  for (int i = 0; i < KPK_POSITIONS; ++i) {
    states[i] = classify(decode(i));
    if (states[i] == PENDING) pending.push_back(i);
  }

  // Passes in ascending index order over the undecided positions, updating in place, until
  // one decides nothing. Each pass drops the positions it decided from the list.
  for (bool changed = true; changed;) {
    changed = false;
    size_t kept = 0;
    for (const int i : pending) {
      const KpkPosition k = decode(i);
      const KpkState s = k.side == WHITE ? white_to_move(states, k) : black_to_move(states, k);
      if (s == PENDING) {
        pending[kept++] = i;
        continue;
      }
      states[i] = s;
      changed = true;
    }
    pending.resize(kept);
  }

  for (int w = 0; w < KPK_WORDS; ++w) bits[w] = 0;
  for (int i = 0; i < KPK_POSITIONS; ++i)
    if (states[i] == WON) bits[i >> 5] |= 1u << (i & 31);
}
