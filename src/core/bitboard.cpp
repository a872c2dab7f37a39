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

// Steer the candidate generation so that every magic is found after few draws, by rank of
// the square; each index form has its own set, found by trying every value rank by rank.
#if HALCYRA_WIDE_MAGICS
constexpr int Boosters[8] = {1059, 3608, 605, 3234, 3326, 38, 2029, 3043};
#else
constexpr int Boosters[8] = {3191, 2184, 1310, 3618, 2091, 1308, 2452, 3996};
#endif

#if HALCYRA_WIDE_MAGICS
// The multipliers that the search below finds with these steering values, kept so that
// start-up need not repeat the search (it costs more than the rest of start-up together).
// Each is still checked against every occupancy of its square before it is used; one that
// failed would be searched for again.
constexpr Bitboard RookMagicNumbers[64] = {
    0x008000400020801aULL, 0x0840004020001003ULL, 0x8880200010018108ULL, 0x0480040800801001ULL,
    0x0900080002050010ULL, 0x0200100804010200ULL, 0x0200010084080200ULL, 0x0200024100821224ULL,
    0x08a0802080004000ULL, 0x0006401004402000ULL, 0x0800802000100080ULL, 0x4004800803100081ULL,
    0x0106000810200600ULL, 0x2981000802040100ULL, 0x0004000804018210ULL, 0x0201000192026300ULL,
    0x1038218000804000ULL, 0x1010004000200040ULL, 0x0108420012002881ULL, 0x2098008008100080ULL,
    0x4088010004090010ULL, 0x2000808002000400ULL, 0x028a0c0008021025ULL, 0x0000220000810064ULL,
    0x0040400480208000ULL, 0x8040200040100042ULL, 0x2000100080802000ULL, 0x3090004040080401ULL,
    0x0100080080800400ULL, 0x8230020080800400ULL, 0x0002000200080104ULL, 0x0c00010200004084ULL,
    0x0000400082800020ULL, 0x0400200080804007ULL, 0x8400801000802001ULL, 0x0018100080800800ULL,
    0x0810310005004800ULL, 0x8000020080800400ULL, 0x2000302134000208ULL, 0x0000298402000645ULL,
    0x0000800140018022ULL, 0x00184020100c4000ULL, 0x6210002804002000ULL, 0x0001000c10010020ULL,
    0x4201000800110004ULL, 0x2002000810020004ULL, 0xa40c21480a040090ULL, 0x0000004081020004ULL,
    0x3302410080002300ULL, 0x9210002000401040ULL, 0x0092110041200300ULL, 0x0100100109002300ULL,
    0x000a800800240280ULL, 0x0100040080020080ULL, 0x0000506201080400ULL, 0x1002209110440600ULL,
    0x0140800300182241ULL, 0x8280184280220102ULL, 0x0005118042000a22ULL, 0x008a000890204006ULL,
    0x000200304844204aULL, 0x108200080930041aULL, 0x0482000100840842ULL, 0x0012192404430182ULL,
};
constexpr Bitboard BishopMagicNumbers[64] = {
    0x4404700420508600ULL, 0x9120018401104008ULL, 0x4004010401100084ULL, 0x0051040080062000ULL,
    0x1124042010010092ULL, 0x1100882108001000ULL, 0x180a280248040000ULL, 0x0038440210900400ULL,
    0x80074210e1010301ULL, 0x0020101012004e42ULL, 0x8210100110411001ULL, 0x00008404108010a0ULL,
    0x2060071040002804ULL, 0x6400020202211011ULL, 0x000c0d0111202000ULL, 0x8004050118020221ULL,
    0x8005804088080910ULL, 0x6004a82001020200ULL, 0x0101001004002041ULL, 0x8a1800a082004282ULL,
    0x8806001012100098ULL, 0x0022810040504000ULL, 0x4040800048480801ULL, 0x0a42041304824120ULL,
    0x0204106085200814ULL, 0x0890110682040111ULL, 0x4000500001040080ULL, 0x0000808018020102ULL,
    0x2401010010104008ULL, 0x1052008004100080ULL, 0x0000950104090801ULL, 0x1200808000220864ULL,
    0x8188421201082050ULL, 0x0035011001a05c00ULL, 0x0051480201104400ULL, 0x4110040400180210ULL,
    0x0414140400001100ULL, 0x4e60008100688040ULL, 0x000121022ac40200ULL, 0x00040042904a0094ULL,
    0x2948010421001040ULL, 0x4060821011020200ULL, 0x0001004030008202ULL, 0x0018020122080401ULL,
    0x0042ca41a2000400ULL, 0x01c0212040810100ULL, 0x1060480f41020041ULL, 0x020102020a040040ULL,
    0x1082008220100402ULL, 0x0102020202828102ULL, 0x4022108848080004ULL, 0x0020400508480000ULL,
    0x1010108590440010ULL, 0xd812040810a10140ULL, 0x0191043000a20038ULL, 0x8010020200620000ULL,
    0x0001008801084280ULL, 0x0000060882015050ULL, 0x8120000100809001ULL, 0x0200100002104420ULL,
    0x10d100200821010aULL, 0x03002c0448100110ULL, 0x14004005045c0042ULL, 0x4002901008831040ULL,
};
#endif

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

// Fills the slices of one attack table with a magic multiplier for every square: the known
// one when there is one and it fits, otherwise one found by search.
void find_magics(SliderMagic magics[64], Bitboard* table, const int deltas[4],
                 const Bitboard* known) {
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
    m.shift = MAGIC_INDEX_BITS - popcount_small(m.mask);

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
    bool use_known = known != nullptr;
    while (!found) {
      if (use_known) {
        m.magic = known[s];
        use_known = false;
      } else {
        do {
          m.magic = rotate_right(rng.next_random(), s1);
          m.magic &= rng.next_random();
          m.magic = rotate_right(m.magic, s2);
          m.magic &= rng.next_random();
        } while (ByteBitCount[(m.magic * m.mask) >> 56] < MIN_TOP_BYTE_BITS);
      }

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

#if HALCYRA_WIDE_MAGICS
  find_magics(RookMagics, RookTable, RookDeltas, RookMagicNumbers);
  find_magics(BishopMagics, BishopTable, BishopDeltas, BishopMagicNumbers);
#else
  find_magics(RookMagics, RookTable, RookDeltas, nullptr);
  find_magics(BishopMagics, BishopTable, BishopDeltas, nullptr);
#endif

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
