// Pawn structure table: the per-pawn terms computed on a miss and the king-shelter cache.
#include "eval/pawns.h"

#include "core/bitboard.h"
#include "eval/eval_weights.h"
#include "position/position.h"

namespace {

#define S(mg, eg) pack_score(mg, eg)

// Penalties by [opposed][file]: a pawn with an enemy pawn in front on its file is less weak.
// clang-format off
constexpr Score IsolatedCost[2][8] = {
  { S(37, 45), S(54, 52), S(60, 52), S(60, 52), S(60, 52), S(60, 52), S(54, 52), S(37, 45) },
  { S(25, 30), S(36, 35), S(40, 35), S(40, 35), S(40, 35), S(40, 35), S(36, 35), S(25, 30) }
};
constexpr Score DoubledCost[8] = {
    S(13, 43), S(20, 48), S(23, 48), S(23, 48), S(23, 48), S(23, 48), S(20, 48), S(13, 43)
};
constexpr Score BackwardCost[2][8] = {
  { S(30, 42), S(43, 46), S(49, 46), S(49, 46), S(49, 46), S(49, 46), S(43, 46), S(30, 42) },
  { S(20, 28), S(29, 31), S(33, 31), S(33, 31), S(33, 31), S(33, 31), S(29, 31), S(20, 28) }
};
constexpr Score ChainValue[8] = {
    S(11, -1), S(13, -1), S(13, -1), S(14, -1), S(14, -1), S(13, -1), S(13, -1), S(11, -1)
};
// By relative rank 1..8.
constexpr Score CandidateValue[8] = {
    S(0, 0), S(6, 13), S(6, 13), S(14, 29), S(34, 68), S(83, 166), S(0, 0), S(0, 0)
};
// clang-format on

#undef S

constexpr int ALL_FILES = 0xFF;
constexpr int NO_SHELTER_KING = 64;

// Shelter by the count of own pawns one, two and three ranks in front of the king.
constexpr int SHELTER_FIRST_RANK = 64;
constexpr int SHELTER_SECOND_RANK = 32;
constexpr int SHELTER_THIRD_RANK = 16;

template <Color Us>
Bitboard pawn_attack_span(Bitboard pawns) {
  return Us == WHITE ? shift_up_left(pawns) | shift_up_right(pawns)
                     : shift_down_left(pawns) | shift_down_right(pawns);
}

// A pawn that cannot advance safely: no own pawn beside or behind it on the adjacent files,
// and the squares it would attack on the way meet an enemy pawn first.
template <Color Us>
bool is_backward(Square s, Bitboard ours, Bitboard theirs) {
  constexpr Color Them = opponent(Us);
  if ((ours & AdjacentForwardSpan[Them][s]) || (LeaperAttacks[make_piece(Us, PAWN)][s] & theirs))
    return false;
  Bitboard all = ours | theirs;
  Bitboard b = LeaperAttacks[make_piece(Us, PAWN)][s];
  while (b && !(b & all)) b = shift_forward<Us>(b);
  return ((b | shift_forward<Us>(b)) & theirs) != 0;
}

// Every square on the files of b, and the squares strictly behind each member of b on its file
// as seen from Us (towards Us's back rank).
inline Bitboard file_fill(Bitboard b) {
  b |= b << 8;
  b |= b << 16;
  b |= b << 32;
  b |= b >> 8;
  b |= b >> 16;
  return b | (b >> 32);
}
template <Color Us>
Bitboard rear_fill(Bitboard b) {
  b = Us == WHITE ? b >> 8 : b << 8;
  if constexpr (Us == WHITE) {
    b |= b >> 8;
    b |= b >> 16;
    return b | (b >> 32);
  } else {
    b |= b << 8;
    b |= b << 16;
    return b | (b << 32);
  }
}
inline Bitboard beside(Bitboard b) {
  return ((b & ~0x8080808080808080ULL) << 1) | ((b & ~0x0101010101010101ULL) >> 1);
}

// Sums the terms of Us's pawns and records their passed pawns and files in the entry. The
// per-pawn properties are worked out for all pawns at once as sets; only the backward and
// candidate tests, which depend on more of the structure, look at pawns one by one.
template <Color Us>
Score evaluate_pawns(const Position& pos, PawnInfo& e) {
  constexpr Color Them = opponent(Us);
  const Bitboard ours = pos.pieces(Us, PAWN);
  const Bitboard theirs = pos.pieces(Them, PAWN);

  // Opposed: an enemy pawn in front on the file; doubled: an own pawn in front on the file;
  // passed: no enemy pawn in front on the file or a neighbouring one; isolated: no own pawn on
  // a neighbouring file; chain: an own pawn beside it or diagonally behind it.
  const Bitboard their_rear = rear_fill<Us>(theirs);
  const Bitboard opposed = ours & their_rear;
  const Bitboard doubled = ours & rear_fill<Us>(ours);
  const Bitboard passed = ours & ~(their_rear | beside(their_rear));
  const Bitboard our_files = file_fill(ours);
  const Bitboard isolated = ours & ~beside(our_files);
  const Bitboard chain = ours & (beside(ours) | pawn_attack_span<Us>(ours));
  e.pawnless_files[Us] = static_cast<uint8_t>(~our_files & ALL_FILES);

  Bitboard backward = 0;
  for (Bitboard b = ours & ~passed & ~isolated & ~chain; b;) {
    Square s = take_lowest(b);
    if (is_backward<Us>(s, ours, theirs)) backward |= SquareMask[s];
  }

  Bitboard candidates = 0;
  for (Bitboard b = ours & ~passed & ~opposed & ~isolated & ~backward; b;) {
    Square s = take_lowest(b);
    Bitboard supporters = ours & AdjacentForwardSpan[Them][s + pawn_push(Us)];
    Bitboard sentries = theirs & AdjacentForwardSpan[Us][s];
    if (supporters && popcount(supporters) >= popcount(sentries)) candidates |= SquareMask[s];
  }

  Score sum = 0;
  for (Bitboard b = isolated; b;) {
    Square s = take_lowest(b);
    sum -= IsolatedCost[(opposed & SquareMask[s]) != 0][file_of(s)];
  }
  for (Bitboard b = doubled; b;) sum -= DoubledCost[file_of(take_lowest(b))];
  for (Bitboard b = backward; b;) {
    Square s = take_lowest(b);
    sum -= BackwardCost[(opposed & SquareMask[s]) != 0][file_of(s)];
  }
  for (Bitboard b = chain; b;) sum += ChainValue[file_of(take_lowest(b))];
  for (Bitboard b = candidates; b;)
    sum += CandidateValue[relative_rank(Us, rank_of(take_lowest(b)))];

  // A passed pawn behind an own pawn on its file is not listed; the front one is.
  e.passers[Us] = passed & ~doubled;
  return sum;
}

}  // namespace

PawnInfo& PawnInfoTable::fill_entry(const Position& pos, PawnInfo& e) {
  // A miss overwrites the slot; the shelter fields are read only once shelter_king matches.
  e.key = pos.pawn_key();
  e.filled = true;
  e.shelter_king[WHITE] = e.shelter_king[BLACK] = NO_SHELTER_KING;
  e.pawn_attack_set[WHITE] = pawn_attack_span<WHITE>(pos.pieces(WHITE, PAWN));
  e.pawn_attack_set[BLACK] = pawn_attack_span<BLACK>(pos.pieces(BLACK, PAWN));

  Score sum = evaluate_pawns<WHITE>(pos, e) - evaluate_pawns<BLACK>(pos, e);
  e.structure_score = scale_by_weight(sum, PawnTermWeight);
  return e;
}

Score lookup_shelter(const Position& pos, PawnInfo& entry, Color c, Square king_square) {
  if (entry.shelter_king[c] == king_square) return entry.shelter[c];

  Score shelter = 0;
  Rank kr = rank_of(king_square);
  if (relative_rank(c, kr) <= RANK_4) {
    Bitboard pawns = pos.pieces(c, PAWN) & FileAndAdjacentMask[file_of(king_square)];
    int step = c == WHITE ? 1 : -1;
    auto count_on = [&](int ahead) {
      return ByteBitCount[(pawns >> (8 * (kr + step * ahead))) & 0xFF];
    };
    shelter = pack_score(SHELTER_FIRST_RANK * count_on(1) + SHELTER_SECOND_RANK * count_on(2) +
                             SHELTER_THIRD_RANK * count_on(3),
                         0);
  }
  entry.shelter[c] = shelter;
  entry.shelter_king[c] = king_square;
  return shelter;
}
