// Core tables: geometry edge cases, the 32-bit-half bit counts and lowest-bit lookup, the
// magic slider lookups against a reference walk over random occupancies and against the
// start-up magic search; the random generator.
#include "core/bitboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "core/random.h"
#include "core/types.h"

namespace {

// Over 64 squares this makes 128000 occupancies, each tried for the rook and for the bishop.
constexpr int RANDOM_OCCUPANCIES_PER_SQUARE = 2000;

// Builds an expected set by OR, so the order of the list does not matter and a repeated square
// changes nothing. The shift starts from Bitboard(1) because a plain int 1 could not reach squares
// past bit 31.
Bitboard squares(std::initializer_list<Square> list) {
  Bitboard b = 0;
  for (Square s : list) b |= Bitboard(1) << s;
  return b;
}

// Slider attacks walked on file and rank coordinates, independent of the engine's tables.
Bitboard walk(Square s, Bitboard occupied, bool rook) {
  static const int rook_dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  static const int bishop_dirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  Bitboard attacks = 0;
  for (const auto& d : rook ? rook_dirs : bishop_dirs) {
    // File and rank are bounded separately, so a ray stops at the h-file instead of wrapping to
    // the a-file of the next rank. It starts one step away, which keeps s itself out of the
    // result.
    for (int f = file_of(s) + d[0], r = rank_of(s) + d[1]; f >= 0 && f < 8 && r >= 0 && r < 8;
         f += d[0], r += d[1]) {
      const Bitboard bit = Bitboard(1) << make_square(f, r);
      // The square is added before the blocker test, so the first occupied square on a ray belongs
      // to the attacks, whichever side owns it.
      attacks |= bit;
      if (occupied & bit) break;
    }
  }
  return attacks;
}

int slow_popcount(Bitboard b) {
  int n = 0;
  for (; b; b >>= 1) n += static_cast<int>(b & 1);
  return n;
}

// Needs a nonempty set: with b == 0 the loop would find no bit to stop at. The callers pass
// nonzero constants or skip zero first.
Square slow_lsb(Bitboard b) {
  Square s = 0;
  while (!(b & 1)) b >>= 1, ++s;
  return s;
}

TEST(Bitboards, SliderAttacksOnEdgeCases) {
  // The file and the rank hold 15 different squares together, and removing a1 itself leaves the 14
  // counted next.
  EXPECT_EQ(rook_attacks(SQ_A1, 0), (FileMask[FILE_A] | RankMask[RANK_1]) & ~SquareMask[SQ_A1]);
  EXPECT_EQ(popcount(rook_attacks(SQ_A1, 0)), 14);
  // From d4 the four diagonals have 3 squares to a1, 4 to h8, 3 to a7 and 3 to g1.
  EXPECT_EQ(popcount(bishop_attacks(SQ_D4, 0)), 13);
  EXPECT_EQ(rook_attacks(SQ_A1, squares({SQ_A3, SQ_C1})), squares({SQ_A2, SQ_A3, SQ_B1, SQ_C1}));
  // Occupancy outside the relevant mask (edges, the square itself) changes nothing.
  EXPECT_EQ(rook_attacks(SQ_D4, squares({SQ_D4, SQ_A4, SQ_H4, SQ_D1, SQ_D8})),
            rook_attacks(SQ_D4, 0));
  EXPECT_EQ(bishop_attacks(SQ_D4, squares({SQ_D4, SQ_A1, SQ_H8, SQ_A7, SQ_G1})),
            bishop_attacks(SQ_D4, 0));
  EXPECT_EQ(queen_attacks(SQ_D4, 0), EmptyBoardAttacks[QUEEN][SQ_D4]);
}

// Every square, random occupancies of several densities: the 32-bit-half magic lookups
// equal the reference walk.
TEST(Bitboards, MagicLookupsMatchAReferenceWalk) {
  // A default-constructed generator repeats the same sequence, so a failing occupancy comes back
  // on the next run.
  RandomGenerator rng;
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    for (int i = 0; i < RANDOM_OCCUPANCIES_PER_SQUARE; ++i) {
      Bitboard occupied = rng.next_random();
      // By i % 3 a square is occupied with chance 1/2, 1/4 or 1/8, about 32, 16 or 8 pieces. The
      // thin sets let rays run far before they meet a blocker.
      if (i % 3 == 1) occupied &= rng.next_random();
      if (i % 3 == 2) occupied &= rng.next_random() & rng.next_random();
      ASSERT_EQ(rook_attacks(s, occupied), walk(s, occupied, true)) << square_name(s);
      ASSERT_EQ(bishop_attacks(s, occupied), walk(s, occupied, false)) << square_name(s);
    }
    ASSERT_EQ(EmptyBoardAttacks[ROOK][s], walk(s, 0, true));
    ASSERT_EQ(EmptyBoardAttacks[BISHOP][s], walk(s, 0, false));
  }
}

// The stored multipliers against the start-up search that finds them: the 32-bit-halves
// ones must be exactly the searched ones, and for every subset of every square's mask the
// live lookup (whole-word or halves, as the target builds it) must give the searched table's
// attack set. A 32-bit target's live table must equal the searched one entry by entry.
TEST(Bitboards, StoredMagicsMatchTheStartUpSearch) {
  for (const PieceType slider : {ROOK, BISHOP}) {
    const bool rook = slider == ROOK;
    // The attack pointers that the search writes into searched point into this vector, so it must
    // keep its size and outlive their use.
    std::vector<Bitboard> table(rook ? ROOK_TABLE_SIZE : BISHOP_TABLE_SIZE);
    SliderMagic searched[64];
    search_half_magics(slider, searched, table.data());
    const Bitboard* stored = rook ? RookHalfMagics : BishopHalfMagics;
    const SliderMagic* live = rook ? RookMagics : BishopMagics;
    for (Square s = SQ_A1; s <= SQ_H8; ++s) {
      const SliderMagic& m = searched[s];
      ASSERT_EQ(m.magic, stored[s]) << square_name(s);
      ASSERT_EQ(live[s].mask, m.mask) << square_name(s);
      // The two tables lie at different addresses, so offsets from each table's start are
      // compared; equal offsets mean that every square's slice begins at the same place.
      ASSERT_EQ(live[s].attacks - live[0].attacks, m.attacks - table.data()) << square_name(s);
      Bitboard b = 0;
      // Visits each subset of the mask once, relying on unsigned wraparound. For a mask of binary
      // 101, b runs 000, 001, 100, 101 and returns to 000, which ends the loop. Testing at the
      // bottom lets the empty occupancy be checked too.
      do {
        const Bitboard expected = m.attacks[half_magic_index(m, b)];
        ASSERT_EQ(rook ? rook_attacks(s, b) : bishop_attacks(s, b), expected) << square_name(s);
        b = (b - m.mask) & m.mask;
      } while (b);
    }
    const SliderMagic& last = searched[SQ_H8];
    // An index has 32 - shift bits, so a shift of 20 would give a slice of 4096 entries. The slice
    // of h8 must end exactly where the table does, which ties the size constant to the layout.
    EXPECT_EQ(last.attacks + (Bitboard(1) << (32 - last.shift)), table.data() + table.size());
#if !HALCYRA_WIDE_MAGICS
    // live[0].attacks serves as the base of the whole table here, running on through the slices of
    // all squares.
    for (size_t i = 0; i < table.size(); ++i) ASSERT_EQ(live[0].attacks[i], table[i]) << i;
#endif
  }
}

TEST(Bitboards, CountsAndLowestBitOnBothHalves) {
  // The cases sit on the seam between the halves: bits 31 and 32 alone, one half full and the
  // other empty, and the top bit of both. The last two hold 15 bits each, first within the low
  // half, then as 14 low bits plus bit 32.
  const Bitboard cases[] = {1,
                            Bitboard(1) << 31,
                            Bitboard(1) << 32,
                            Bitboard(1) << 63,
                            0x00000000FFFFFFFFULL,
                            0xFFFFFFFF00000000ULL,
                            0x8000000080000000ULL,
                            ~Bitboard(0),
                            0x7FFF,
                            0x0000000100007FFEULL};
  for (Bitboard b : cases) {
    EXPECT_EQ(popcount(b), slow_popcount(b)) << std::hex << b;
    EXPECT_EQ(lsb(b), slow_lsb(b)) << std::hex << b;
    // popcount_small is compared only for sets of at most 15 bits; fuller sets go to popcount
    // alone.
    if (slow_popcount(b) <= 15) {
      EXPECT_EQ(popcount_small(b), slow_popcount(b)) << std::hex << b;
    }
  }
  EXPECT_EQ(popcount(~Bitboard(0)), 64);
  RandomGenerator rng;
  for (int i = 0; i < 10000; ++i) {
    Bitboard b = rng.next_random();
    if (i & 1) b &= rng.next_random() & rng.next_random();
    // Clearing the low half forces the lowest bit to come from the high half. Together with the
    // thinning above, i % 4 == 3 leaves about 4 bits on average, so an empty set does turn up and
    // is skipped below.
    if (i & 2) b &= 0xFFFFFFFF00000000ULL;
    if (!b) continue;
    ASSERT_EQ(popcount(b), slow_popcount(b));
    ASSERT_EQ(lsb(b), slow_lsb(b));
    if (slow_popcount(b) <= 15) {
      ASSERT_EQ(popcount_small(b), slow_popcount(b));
    }
  }
}

TEST(Bitboards, TakeLowestClearsTheBit) {
  Bitboard b = SquareMask[SQ_H8];
  EXPECT_EQ(take_lowest(b), SQ_H8);
  EXPECT_EQ(b, 0u);
  b = squares({SQ_C3, SQ_E5, SQ_H8});
  EXPECT_EQ(take_lowest(b), SQ_C3);
  EXPECT_EQ(take_lowest(b), SQ_E5);
  EXPECT_EQ(take_lowest(b), SQ_H8);
  EXPECT_EQ(b, 0u);
}

TEST(Bitboards, GeometryTables) {
  // NO_SQUARE has its own entry that clears nothing, so masking with it leaves a set unchanged.
  EXPECT_EQ(SquareClearMask[NO_SQUARE], ~Bitboard(0));
  EXPECT_EQ(SquareClearMask[SQ_E4], ~squares({SQ_E4}));
  // Between leaves out both end squares, is the same in either direction, and is empty for squares
  // that are adjacent, equal or not on a common line.
  EXPECT_EQ(Between[SQ_A1][SQ_H8], squares({SQ_B2, SQ_C3, SQ_D4, SQ_E5, SQ_F6, SQ_G7}));
  EXPECT_EQ(Between[SQ_H8][SQ_A1], Between[SQ_A1][SQ_H8]);
  EXPECT_EQ(Between[SQ_A1][SQ_B3], 0u);
  EXPECT_EQ(Between[SQ_E4][SQ_E5], 0u);
  EXPECT_EQ(Between[SQ_E4][SQ_E4], 0u);
  EXPECT_EQ(Between[SQ_H1][SQ_A8], squares({SQ_G2, SQ_F3, SQ_E4, SQ_D5, SQ_C6, SQ_B7}));
  EXPECT_EQ(Between[SQ_A4][SQ_H4], RankMask[RANK_4] & ~squares({SQ_A4, SQ_H4}));
  // Distance counts king steps, the larger of the file and rank differences: e4 to f6 is max(1, 2)
  // = 2.
  EXPECT_EQ(Distance[SQ_A1][SQ_H8], 7);
  EXPECT_EQ(Distance[SQ_E4][SQ_F6], 2);
  EXPECT_EQ(RanksAhead[WHITE][RANK_8], 0u);
  EXPECT_EQ(RanksAhead[BLACK][RANK_1], 0u);
  EXPECT_EQ(RanksAhead[WHITE][RANK_6], RankMask[RANK_7] | RankMask[RANK_8]);
  EXPECT_EQ(ForwardFileMask[BLACK][SQ_E3], squares({SQ_E2, SQ_E1}));
  // Spans on the edge files must not wrap round the board: the a-file span holds only a and b
  // squares. The passed-pawn span includes the pawn's own file, the adjacent span does not.
  EXPECT_EQ(PassedPawnSpan[WHITE][SQ_A6], squares({SQ_A7, SQ_A8, SQ_B7, SQ_B8}));
  EXPECT_EQ(AdjacentForwardSpan[WHITE][SQ_H6], squares({SQ_G7, SQ_G8}));
  EXPECT_EQ(AdjacentFilesMask[FILE_A], FileMask[FILE_B]);
  EXPECT_EQ(FileAndAdjacentMask[FILE_H], FileMask[FILE_G] | FileMask[FILE_H]);
  EXPECT_TRUE(on_one_line(SQ_A1, SQ_C3, SQ_H8));
  EXPECT_FALSE(on_one_line(SQ_A1, SQ_C3, SQ_B4));
}

TEST(Bitboards, LeaperAttacksStayOnTheBoard) {
  EXPECT_EQ(LeaperAttacks[W_PAWN][SQ_A2], squares({SQ_B3}));
  EXPECT_EQ(LeaperAttacks[W_PAWN][SQ_H2], squares({SQ_G3}));
  EXPECT_EQ(LeaperAttacks[B_PAWN][SQ_A7], squares({SQ_B6}));
  EXPECT_EQ(LeaperAttacks[W_PAWN][SQ_E8], 0u);
  EXPECT_EQ(LeaperAttacks[B_PAWN][SQ_E1], 0u);
  EXPECT_EQ(LeaperAttacks[KNIGHT][SQ_A1], squares({SQ_B3, SQ_C2}));
  EXPECT_EQ(LeaperAttacks[B_KNIGHT][SQ_H8], squares({SQ_G6, SQ_F7}));
  EXPECT_EQ(LeaperAttacks[KING][SQ_H8], squares({SQ_G8, SQ_G7, SQ_H7}));
  EXPECT_EQ(LeaperAttacks[W_KING][SQ_A4], squares({SQ_A3, SQ_B3, SQ_B4, SQ_B5, SQ_A5}));
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    // Slider entries stay empty in this table. The OR is zero only if all three are.
    EXPECT_EQ(LeaperAttacks[BISHOP][s] | LeaperAttacks[ROOK][s] | LeaperAttacks[QUEEN][s], 0u);
    EXPECT_EQ(LeaperAttacks[W_KNIGHT][s], LeaperAttacks[B_KNIGHT][s]);
  }
}

// The square helpers against file and rank arithmetic on every square: colour (a1 dark),
// the two mirrors, and a pawn's step, which also moves a one-square set by shift_forward.
TEST(Types, SquareColoursMirrorsAndPawnSteps) {
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    const bool dark = (file_of(s) + rank_of(s)) % 2 == 0;
    EXPECT_EQ(is_dark_square(s), dark) << square_name(s);
    EXPECT_EQ((DARK_SQUARES & SquareMask[s]) != 0, dark) << square_name(s);
    EXPECT_EQ(popcount(same_color_squares(s)), 32);
    EXPECT_TRUE(same_color_squares(s) & SquareMask[s]) << square_name(s);
    // a1 is dark, so exactly the light squares are opposite to it.
    EXPECT_EQ(opposite_colors(s, SQ_A1), !dark) << square_name(s);
    EXPECT_EQ(s ^ MIRROR_FILE, make_square(FILE_H - file_of(s), rank_of(s)));
    EXPECT_EQ(mirror(s), make_square(file_of(s), RANK_8 - rank_of(s)));

    // The rank test keeps the index inside SquareMask: a pawn on its last rank has no square
    // ahead, and the shift must then drop the bit and give 0.
    const Bitboard ahead_white = rank_of(s) < RANK_8 ? SquareMask[s + pawn_push(WHITE)] : 0;
    const Bitboard ahead_black = rank_of(s) > RANK_1 ? SquareMask[s + pawn_push(BLACK)] : 0;
    EXPECT_EQ(shift_forward<WHITE>(SquareMask[s]), ahead_white) << square_name(s);
    EXPECT_EQ(shift_forward<BLACK>(SquareMask[s]), ahead_black) << square_name(s);
    // On the last rank the clamp only keeps the RankMask index valid; ForwardFileMask is empty
    // there, so the product is still 0.
    EXPECT_EQ(ahead_white, ForwardFileMask[WHITE][s] & RankMask[std::min(rank_of(s) + 1, 7)]);
    EXPECT_EQ(ahead_black, ForwardFileMask[BLACK][s] & RankMask[std::max(rank_of(s) - 1, 0)]);
  }
}

TEST(Random, FixedSeedAfterSeventyThreeDraws) {
  RandomGenerator a, b;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.next_random(), b.next_random());
  // The first value after seeding is the 74th step from the raw seed.
  RandomGenerator seeded, raw;
  // Overwriting all four state words discards the draws made by the constructor, so raw starts at
  // the seed itself. The 73 warm-up steps plus one give the 74 below.
  raw.a = 0xF1EA5EED;
  raw.b = raw.c = raw.d = 0xD4E12C77;
  uint64_t value = 0;
  for (int i = 0; i < 74; ++i) value = raw.next_random();
  EXPECT_EQ(seeded.next_random(), value);
}

TEST(Types, EncodingsAndScores) {
  // An empty square has a colour value of its own, 2, and a piece value of 0, so tables can be
  // read for it without a special case.
  EXPECT_EQ(color_of(NO_PIECE), 2);
  EXPECT_EQ(type_of(NO_PIECE), NO_PIECE_TYPE);
  EXPECT_EQ(MgPieceValue[NO_PIECE], 0);
  EXPECT_EQ(kind_of(NULL_MOVE), NORMAL);
  EXPECT_EQ(square_name(SQ_A1), "a1");
  EXPECT_EQ(square_name(SQ_H8), "h8");
  EXPECT_EQ(promotion_type(encode_promotion(SQ_A7, SQ_A8, KNIGHT)), KNIGHT);
  EXPECT_EQ(promotion_type(encode_promotion(SQ_A7, SQ_A8, QUEEN)), QUEEN);
  EXPECT_EQ(kind_of(encode_en_passant(SQ_E5, SQ_D6)), EN_PASSANT);
  // Division works on each half, truncating toward zero, also for negative halves.
  EXPECT_EQ(divide_score(pack_score(7, -7), 2), pack_score(3, -3));
  // -7 / 2 must give -3; an arithmetic shift would round down to -4.
  EXPECT_EQ(divide_score(pack_score(-7, 7), 2), pack_score(-3, 3));
  // The extremes of 16 bits must survive packing, with the sign of one half not disturbing the
  // other.
  EXPECT_EQ(score_mg(pack_score(-32768, 32767)), -32768);
  EXPECT_EQ(score_eg(pack_score(32767, -32768)), -32768);
  EXPECT_EQ(phase_from_material(MIDGAME_MATERIAL), PHASE_MAX);
  EXPECT_EQ(phase_from_material(ENDGAME_MATERIAL), PHASE_MIN);
  EXPECT_EQ(phase_from_material(ENDGAME_MATERIAL + 11583 / 2), 63);
}

}  // namespace
