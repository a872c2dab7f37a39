// Bitboards and attack tables: construction of the geometry tables and the start-up search
// for the rook and bishop magic multipliers.
#include "core/bitboard.h"

#include "core/random.h"

int ByteBitCount[256];
Bitboard SquareMask[64];
Bitboard SquareClearMask[65];
Bitboard FileMask[8];
Bitboard RankMask[8];
Bitboard AdjacentFilesMask[8];
Bitboard FileAndAdjacentMask[8];
Bitboard RanksAhead[2][8];
Bitboard ForwardFileMask[2][64];
Bitboard PassedPawnSpan[2][64];
Bitboard AdjacentForwardSpan[2][64];
int Distance[64][64];
Square LsbIndex[64];
Bitboard LeaperAttacks[16][64];
SliderMagic RookMagics[64];
SliderMagic BishopMagics[64];
Bitboard EmptyBoardAttacks[8][64];
Bitboard Between[64][64];

namespace {

constexpr int ROOK_TABLE_SIZE = 102400;
constexpr int BISHOP_TABLE_SIZE = 5248;
constexpr int MAX_SLICE = 4096;
constexpr int MIN_TOP_BYTE_BITS = 6;
constexpr uint32_t LSB_MULTIPLIER = 0x783A9B23u;

// Steer the candidate generation so that every magic is found after few draws.
constexpr int Boosters[8] = {3191, 2184, 1310, 3618, 2091, 1308, 2452, 3996};

constexpr int RookDeltas[4] = {8, 1, -8, -1};
constexpr int BishopDeltas[4] = {9, -7, -9, 7};

Bitboard RookTable[ROOK_TABLE_SIZE];
Bitboard BishopTable[BISHOP_TABLE_SIZE];

struct StepList {
  int count;
  int steps[8];
};

// Leaper steps by piece type (pawn steps for White; negated for Black).
const StepList LeaperSteps[7] = {
    {0, {}}, {2, {7, 9}}, {8, {17, 15, 10, 6, -6, -10, -15, -17}}, {0, {}},
    {0, {}}, {0, {}},     {8, {9, 7, -7, -9, 8, 1, -1, -8}},
};

int abs_int(int x) { return x < 0 ? -x : x; }

Bitboard walk_attacks(const int deltas[4], Square s, Bitboard occupied) {
  Bitboard attacks = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = deltas[i];
    for (int t = s + d; t >= 0 && t <= 63 && Distance[t][t - d] == 1; t += d) {
      attacks |= SquareMask[t];
      if (occupied & SquareMask[t]) break;
    }
  }
  return attacks;
}

inline uint64_t rotate_right(uint64_t x, int k) { return k ? (x >> k) | (x << (64 - k)) : x; }

// Finds a magic multiplier for every square and fills the slices of one attack table.
void find_magics(SliderMagic magics[64], Bitboard* table, const int deltas[4]) {
  RandomGenerator rng;
  Bitboard occupancy[MAX_SLICE], reference[MAX_SLICE];
  // The attempt that last wrote each slot: a failed candidate's slots count as empty
  // without clearing the whole slice before every try.
  int written_by[MAX_SLICE] = {};
  int attempt = 0;
  magics[0].attacks = table;

  for (Square s = 0; s < 64; ++s) {
    SliderMagic& m = magics[s];
    const Bitboard edges = ((RankMask[RANK_1] | RankMask[RANK_8]) & ~RankMask[rank_of(s)]) |
                           ((FileMask[FILE_A] | FileMask[FILE_H]) & ~FileMask[file_of(s)]);
    m.mask = walk_attacks(deltas, s, 0) & ~edges;
    m.shift = 32 - popcount_small(m.mask);

    // Every subset of the mask, by the carry-rippler step, with its attack set.
    int size = 0;
    Bitboard b = 0;
    do {
      occupancy[size] = b;
      reference[size] = walk_attacks(deltas, s, b);
      ++size;
      b = (b - m.mask) & m.mask;
    } while (b);
    if (s < 63) magics[s + 1].attacks = m.attacks + size;

    const int booster = Boosters[rank_of(s)];
    const int s1 = booster & 63, s2 = (booster >> 6) & 63;
    bool found = false;
    while (!found) {
      do {
        m.magic = rotate_right(rng.next_random(), s1);
        m.magic &= rng.next_random();
        m.magic = rotate_right(m.magic, s2);
        m.magic &= rng.next_random();
      } while (ByteBitCount[(m.magic * m.mask) >> 56] < MIN_TOP_BYTE_BITS);

      ++attempt;
      found = true;
      for (int i = 0; i < size; ++i) {
        const unsigned index = magic_index(m, occupancy[i]);
        if (written_by[index] == attempt && m.attacks[index] != reference[i]) {
          found = false;
          break;
        }
        m.attacks[index] = reference[i];
        written_by[index] = attempt;
      }
    }
    for (int i = 0; i < size; ++i)
      if (written_by[i] != attempt) m.attacks[i] = 0;
  }
}

}  // namespace

void build_bitboards() {
  for (int i = 0; i < 256; ++i) ByteBitCount[i] = (i & 1) + ByteBitCount[i >> 1];

  for (Square s = 0; s < 64; ++s) {
    SquareMask[s] = 1ULL << s;
    SquareClearMask[s] = ~SquareMask[s];
  }
  SquareClearMask[NO_SQUARE] = ~0ULL;

  FileMask[FILE_A] = 0x0101010101010101ULL;
  RankMask[RANK_1] = 0xFFULL;
  for (int i = 1; i < 8; ++i) {
    FileMask[i] = FileMask[i - 1] << 1;
    RankMask[i] = RankMask[i - 1] << 8;
  }
  for (File f = FILE_A; f <= FILE_H; ++f) {
    AdjacentFilesMask[f] = (f > FILE_A ? FileMask[f - 1] : 0) | (f < FILE_H ? FileMask[f + 1] : 0);
    FileAndAdjacentMask[f] = AdjacentFilesMask[f] | FileMask[f];
  }
  for (Rank r = RANK_1; r <= RANK_8; ++r) {
    RanksAhead[WHITE][r] = RanksAhead[BLACK][r] = 0;
    for (Rank t = r + 1; t <= RANK_8; ++t) RanksAhead[WHITE][r] |= RankMask[t];
    for (Rank t = r - 1; t >= RANK_1; --t) RanksAhead[BLACK][r] |= RankMask[t];
  }
  for (Color c = WHITE; c <= BLACK; ++c)
    for (Square s = 0; s < 64; ++s) {
      const Bitboard ahead = RanksAhead[c][rank_of(s)];
      ForwardFileMask[c][s] = ahead & FileMask[file_of(s)];
      PassedPawnSpan[c][s] = ahead & FileAndAdjacentMask[file_of(s)];
      AdjacentForwardSpan[c][s] = ahead & AdjacentFilesMask[file_of(s)];
    }

  for (Square a = 0; a < 64; ++a)
    for (Square b = 0; b < 64; ++b) {
      const int df = abs_int(file_of(a) - file_of(b)), dr = abs_int(rank_of(a) - rank_of(b));
      Distance[a][b] = df > dr ? df : dr;
    }

  for (Square s = 0; s < 64; ++s) {
    const Bitboard x = SquareMask[s] ^ (SquareMask[s] - 1);
    LsbIndex[((low32(x) ^ high32(x)) * LSB_MULTIPLIER) >> 26] = s;
  }

  for (Color c = WHITE; c <= BLACK; ++c)
    for (PieceType pt = PAWN; pt <= KING; ++pt)
      for (Square s = 0; s < 64; ++s) {
        Bitboard& attacks = LeaperAttacks[make_piece(c, pt)][s];
        attacks = 0;
        for (int i = 0; i < LeaperSteps[pt].count; ++i) {
          const int d = c == WHITE ? LeaperSteps[pt].steps[i] : -LeaperSteps[pt].steps[i];
          const Square t = s + d;
          if (t >= 0 && t <= 63 && Distance[s][t] <= 2) attacks |= SquareMask[t];
        }
      }

  find_magics(RookMagics, RookTable, RookDeltas);
  find_magics(BishopMagics, BishopTable, BishopDeltas);

  for (Square s = 0; s < 64; ++s) {
    EmptyBoardAttacks[BISHOP][s] = bishop_attacks(s, 0);
    EmptyBoardAttacks[ROOK][s] = rook_attacks(s, 0);
    EmptyBoardAttacks[QUEEN][s] = EmptyBoardAttacks[BISHOP][s] | EmptyBoardAttacks[ROOK][s];
  }

  for (Square s1 = 0; s1 < 64; ++s1)
    for (Square s2 = 0; s2 < 64; ++s2) {
      Between[s1][s2] = 0;
      if (!(EmptyBoardAttacks[QUEEN][s1] & SquareMask[s2])) continue;
      const int delta = (s2 - s1) / Distance[s1][s2];
      for (Square s = s1 + delta; s != s2; s += delta) Between[s1][s2] |= SquareMask[s];
    }
}
