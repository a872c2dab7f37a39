// Bitboards and attack tables: construction of the geometry tables, the slider slices filled
// from stored magic multipliers, and the search that finds the multipliers.
#include "core/bitboard.h"

#include "core/random.h"

// Fills the global board tables once, in dependency order, so that later lookups are plain array
// reads. build_bitboards makes single-square, file and rank masks first, then distances, because
// every ray walk and leaper step uses them to detect the board edge. The slider slices follow,
// filled from stored multipliers, and the empty-board attacks and between-squares sets are then
// read out of those slices. search_half_magics is a separate path that build_bitboards does not
// call: it finds multipliers by trial and writes its results to the caller's arrays, but it reads
// the same geometry, so build_bitboards must have run first.
int ByteBitCount[256];
Bitboard SquareMask[64];
// One entry longer than the board: the extra NO_SQUARE entry is all ones, so masking with it
// clears nothing and needs no branch.
Bitboard SquareClearMask[65];
Bitboard FileMask[8];
Bitboard RankMask[8];
Bitboard AdjacentFilesMask[8];
Bitboard FileAndAdjacentMask[8];
// Indexed by colour, then rank. The square's own rank is excluded, so the entry is empty on the
// last rank in that colour's direction.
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

// The largest slice is a corner rook's: 6 relevant squares on the file and 6 on the rank give 12
// bits, hence 2^12 = 4096 subsets.
constexpr int MAX_SLICE = 4096;
constexpr int MIN_TOP_BYTE_BITS = 6;
constexpr uint32_t LSB_MULTIPLIER = 0x783A9B23u;

// Steer the candidate generation so that every magic is found after few draws, by rank of
// the square.
constexpr int Boosters[8] = {3191, 2184, 1310, 3618, 2091, 1308, 2452, 3996};

// Squares count from a1 = 0 along the rank, so +8 is one rank up and +1 one file right. The sign
// matters to fill_slices: on a positive step the nearest blocker is the lowest set bit, on a
// negative step the highest.
constexpr int RookDeltas[4] = {8, 1, -8, -1};
constexpr int BishopDeltas[4] = {9, -7, -9, 7};

// Slices lie end to end in square order and differ in length, so a square's slice is reached
// through its attacks pointer and not by a fixed stride.
Bitboard RookTable[ROOK_TABLE_SIZE];
Bitboard BishopTable[BISHOP_TABLE_SIZE];

// A count of 0 marks types without leaper steps; their rows in LeaperAttacks come out empty.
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
    // The bounds test comes first because it guards the Distance index. The distance test stops a
    // step that wraps round the edge: from h1 (7), +1 gives a2 (8), which is 7 files away, not 1.
    for (int t = s + d; t >= 0 && t <= 63 && Distance[t][t - d] == 1; t += d) {
      attacks |= SquareMask[t];
      // The test follows the OR, so a blocker's square belongs to the attack set whichever side
      // owns it; the caller removes own pieces.
      if (occupied & SquareMask[t]) break;
    }
  }
  return attacks;
}

// A rotation by 0 is handled apart because shifting a 64-bit value by 64 is undefined.
inline uint64_t rotate_right(uint64_t x, int k) { return k ? (x >> k) | (x << (64 - k)) : x; }

// The relevant occupancy squares of a slider on s: its empty-board attacks without the board
// edges it does not stand on.
Bitboard slider_mask(const int deltas[4], Square s) {
  // A piece on the far edge cannot shorten a ray that ends there, so leaving it out halves the
  // slice per ray. A rook on a1 drops a8 and h1 but keeps b1 to g1, since its own rank is taken
  // out of the edges.
  const Bitboard edges = ((RankMask[RANK_1] | RankMask[RANK_8]) & ~RankMask[rank_of(s)]) |
                         ((FileMask[FILE_A] | FileMask[FILE_H]) & ~FileMask[file_of(s)]);
  return walk_attacks(deltas, s, 0) & ~edges;
}

// Square of the highest set bit of a non-empty bitboard.
Square highest_square(Bitboard b) {
#if defined(__GNUC__)
  // The builtin is undefined for 0, so callers must test for an empty set first, as fill_slices
  // does with blockers.
  return static_cast<Square>(63 - __builtin_clzll(b));
#else
  Square s = 0;
  while (b >>= 1) ++s;
  return s;
#endif
}

// Fills the slices of one attack table from known multipliers. Each subset of a square's
// mask gets its attack set from the four empty-board rays, each cut behind its nearest
// blocker (the lowest square on a rising ray, the highest on a falling one): the same sets
// as the walk, without its branch at every step. The multipliers map every subset to an
// entry of its own or to one that holds the same attack set.
void fill_slices(SliderMagic magics[64], Bitboard* table, const int deltas[4],
                 const Bitboard multipliers[64]) {
  Bitboard rays[4][64];
  for (int i = 0; i < 4; ++i)
    for (Square s = 0; s < 64; ++s) {
      // Four equal directions make walk_attacks trace one ray four times, which yields that single
      // ray.
      const int single[4] = {deltas[i], deltas[i], deltas[i], deltas[i]};
      rays[i][s] = walk_attacks(single, s, 0);
    }

  Bitboard* slice = table;
  for (Square s = 0; s < 64; ++s) {
    SliderMagic& m = magics[s];
    m.mask = slider_mask(deltas, s);
    // Keeps as many top bits as the mask has squares, so the index stays inside a slice of 2^bits
    // entries.
    m.shift = MAGIC_INDEX_BITS - popcount_small(m.mask);
    m.magic = multipliers[s];
    m.attacks = slice;
    Bitboard b = 0;
    do {
      Bitboard attacks = 0;
      for (int i = 0; i < 4; ++i) {
        Bitboard ray = rays[i][s];
        const Bitboard blockers = ray & b;
        // The ray starting at the blocker is the tail of this one, so XOR removes exactly what
        // lies behind it. Rook a1 with a blocker on a4: a2-a8 XOR a5-a8 leaves a2-a4, blocker
        // included.
        if (blockers) ray ^= rays[i][deltas[i] > 0 ? lsb(blockers) : highest_square(blockers)];
        attacks |= ray;
      }
      m.attacks[magic_index(m, b)] = attacks;
      // Steps to the next subset of the mask and returns to 0 after the full mask. With mask 101
      // in binary, b runs 0, 1, 4, 5, 0. The loop tests at the end because the empty subset must
      // be stored too.
      b = (b - m.mask) & m.mask;
    } while (b);
    slice += Bitboard(1) << popcount_small(m.mask);
  }
}

}  // namespace

// clang-format off
const Bitboard RookHalfMagics[64] = {
    0x8840800800101121ULL, 0x003e004020400020ULL, 0x8230420044010084ULL, 0x0008c01204008024ULL,
    0x8041005084080834ULL, 0x0040029900400334ULL, 0x0101020000800083ULL, 0xa400208880200041ULL,
    0x1000600004402030ULL, 0x40c0600000004010ULL, 0x4480122181408060ULL, 0x000a028001008030ULL,
    0x2200906041022041ULL, 0x6008102020840104ULL, 0x0282508000008001ULL, 0x0006c00840088081ULL,
    0x00c6219091900040ULL, 0x4a214008000c0808ULL, 0x100408c80140a020ULL, 0x0a49100000008808ULL,
    0x0044009560420808ULL, 0x0041100200840042ULL, 0x0004012200904a02ULL, 0x1010468004c44101ULL,
    0x2292284221025182ULL, 0x88354080800208c2ULL, 0x4082001919024422ULL, 0x4100100003400821ULL,
    0x0100080080141015ULL, 0x2a2c001200000901ULL, 0x00120a110c8a9014ULL, 0x09c0410400000082ULL,
    0x10404020006a408cULL, 0x0040005000082132ULL, 0x348010001100a020ULL, 0x0100082000401001ULL,
    0x0410080044801004ULL, 0x9040060000004091ULL, 0x0100220a10400401ULL, 0x20801080080400c1ULL,
    0x006480000c049040ULL, 0x50004002000c4020ULL, 0x0404080402024114ULL, 0x1001001822002089ULL,
    0x2040408802080402ULL, 0x00804140968c8211ULL, 0x2008083000000322ULL, 0x001c808042900061ULL,
    0x00400a8000022880ULL, 0x220128100bc00408ULL, 0x008640802002a010ULL, 0x0048034040001004ULL,
    0x080840800081a004ULL, 0x000289000000201cULL, 0x04c0202004085601ULL, 0x4088430000144881ULL,
    0x0300501290002492ULL, 0x00810c2120009040ULL, 0x488020164800084aULL, 0x1850000560407109ULL,
    0x0100121104800428ULL, 0x080402010005280cULL, 0x410000d3024804aaULL, 0x4000244b51400081ULL,
};
const Bitboard BishopHalfMagics[64] = {
    0x2090a20001220404ULL, 0x0280510a00031802ULL, 0x804010420c240404ULL, 0x0000241080181491ULL,
    0x00004840c0040420ULL, 0x0640802101291088ULL, 0x08088023885400acULL, 0x0160022200808611ULL,
    0x2104440060025045ULL, 0x0b0c511104020244ULL, 0x01a024a818400808ULL, 0x2080611100420504ULL,
    0x1000240414080242ULL, 0x0220001150000282ULL, 0x480a40c003d02041ULL, 0x0822030100402282ULL,
    0x30220a9004100022ULL, 0x3001005410300888ULL, 0x2028a02060300009ULL, 0x2102600030009201ULL,
    0x142008248100940cULL, 0x00c602000001050aULL, 0x009010c042108001ULL, 0x0088040940582009ULL,
    0x2804410045884000ULL, 0x0848090008452101ULL, 0x04240450202c0214ULL, 0x8082040400140401ULL,
    0x0c81005890804040ULL, 0x0070108000021080ULL, 0x00a8210010050140ULL, 0x0104481020133048ULL,
    0x080c705008080809ULL, 0x000e100000040148ULL, 0x1004284000050028ULL, 0x0084054000800208ULL,
    0x8240110004240424ULL, 0x01610481000600c2ULL, 0x8283012142214842ULL, 0x8080610001090401ULL,
    0x09184000600e4909ULL, 0x0440020813054412ULL, 0x0404880028201a68ULL, 0x080400808800084aULL,
    0x10158b8094091089ULL, 0x01210200000218a8ULL, 0x0040cc08000c2882ULL, 0x0044012241124202ULL,
    0x2006000080908405ULL, 0x0c06010001444402ULL, 0x40b0000060084241ULL, 0x4082110350121421ULL,
    0x20c100600a0a0060ULL, 0x04043002000808e0ULL, 0x01620a2008b02001ULL, 0x0501080085080701ULL,
    0x00900a0005020242ULL, 0x04124800a4200824ULL, 0x0090c40901050485ULL, 0x11421206000c0101ULL,
    0x1450440081092200ULL, 0x05080080000002e4ULL, 0x1102020400d02e04ULL, 0x0450a02010400464ULL,
};
// Multipliers are listed by square from a1 and belong to one index form, so the wide and half
// arrays cannot be swapped. fill_slices does not check them: a multiplier that sends two different
// attack sets to one slot would silently keep the later one.
const Bitboard RookWideMagics[64] = {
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
const Bitboard BishopWideMagics[64] = {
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
// clang-format on

void search_half_magics(PieceType slider, SliderMagic magics[64], Bitboard* table) {
  const int* const deltas = slider == ROOK ? RookDeltas : BishopDeltas;
  RandomGenerator rng;
  Bitboard occupancy[MAX_SLICE], reference[MAX_SLICE];
  // The attempt that last wrote each slot: a failed candidate's slots count as empty
  // without clearing the whole slice before every try.
  int written_by[MAX_SLICE] = {};
  // Raised before each try and not reset between squares, so 0 means never written and marks left
  // by an earlier square cannot match the current try.
  int attempt = 0;
  magics[0].attacks = table;

  for (Square s = 0; s < 64; ++s) {
    SliderMagic& m = magics[s];
    m.mask = slider_mask(deltas, s);
    // Uses the 32-bit index form whatever HALCYRA_WIDE_MAGICS selects; a corner rook with 12 mask
    // bits gets a shift of 20.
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
    // Packs the next slice directly behind this one: a1's rook slice takes 4096 entries, so b1's
    // starts at table + 4096. The guard avoids writing past magics[63].
    if (s < 63) magics[s + 1].attacks = m.attacks + size;

    const int booster = Boosters[rank_of(s)];
    // Two 6-bit rotation counts are packed in one booster: 3191 = 49 * 64 + 55 gives s1 = 55 and
    // s2 = 49.
    const int s1 = booster & 63, s2 = (booster >> 6) & 63;
    bool found = false;
    while (!found) {
      // ANDing three draws leaves sparse candidates, with about one bit in eight set. The loop
      // condition then discards those whose product with the full mask has fewer than 6 bits in
      // its top byte, which is far cheaper than trying every subset.
      do {
        m.magic = rotate_right(rng.next_random(), s1);
        m.magic &= rng.next_random();
        m.magic = rotate_right(m.magic, s2);
        m.magic &= rng.next_random();
      } while (ByteBitCount[(m.magic * m.mask) >> 56] < MIN_TOP_BYTE_BITS);

      ++attempt;
      found = true;
      for (int i = 0; i < size; ++i) {
        const unsigned index = half_magic_index(m, occupancy[i]);
        // Two subsets may share a slot when their attack sets are equal; only a differing set
        // rejects the candidate.
        if (written_by[index] == attempt && m.attacks[index] != reference[i]) {
          found = false;
          break;
        }
        m.attacks[index] = reference[i];
        written_by[index] = attempt;
      }
    }
    // Clears slots that no subset reaches with the accepted magic, which may still hold sets
    // written by failed candidates.
    for (int i = 0; i < size; ++i)
      if (written_by[i] != attempt) m.attacks[i] = 0;
  }
}

void build_bitboards() {
  // Ascending order matters, as each entry reuses a smaller one: 6 takes 0 for its low bit plus
  // the 2 counted for 3.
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
    // The conditions keep the index within the array on the A and H files, which have one
    // neighbour each.
    AdjacentFilesMask[f] = (f > FILE_A ? FileMask[f - 1] : 0) | (f < FILE_H ? FileMask[f + 1] : 0);
    FileAndAdjacentMask[f] = AdjacentFilesMask[f] | FileMask[f];
  }
  for (Rank r = RANK_1; r <= RANK_8; ++r) {
    RanksAhead[WHITE][r] = RanksAhead[BLACK][r] = 0;
    for (Rank t = r + 1; t <= RANK_8; ++t) RanksAhead[WHITE][r] |= RankMask[t];
    // Ends when t drops to -1, so Rank has to stay a signed type.
    for (Rank t = r - 1; t >= RANK_1; --t) RanksAhead[BLACK][r] |= RankMask[t];
  }
  for (Color c = WHITE; c <= BLACK; ++c)
    for (Square s = 0; s < 64; ++s) {
      const Bitboard ahead = RanksAhead[c][rank_of(s)];
      ForwardFileMask[c][s] = ahead & FileMask[file_of(s)];
      // For White on e4 this is files d to f on ranks 5 to 8, 12 squares: 4 from the forward file
      // and 8 from the adjacent files.
      PassedPawnSpan[c][s] = ahead & FileAndAdjacentMask[file_of(s)];
      AdjacentForwardSpan[c][s] = ahead & AdjacentFilesMask[file_of(s)];
    }

  for (Square a = 0; a < 64; ++a)
    for (Square b = 0; b < 64; ++b) {
      const int df = abs_int(file_of(a) - file_of(b)), dr = abs_int(rank_of(a) - rank_of(b));
      // The larger difference is the number of king moves: a1 to b3 is 2. It must be complete
      // before the leaper loop and the ray walks below.
      Distance[a][b] = df > dr ? df : dr;
    }

  for (Square s = 0; s < 64; ++s) {
    // Sets the lowest bit and all below it, so the value depends on that bit alone. Folding the
    // halves and multiplying leaves a distinct 6-bit slot for each square: square 0 gives 1 and
    // lands in slot 30, square 63 folds to 0 and lands in slot 0.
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
          // No leaper step spans more than 2 files or ranks, so a greater distance means it
          // wrapped: a knight on h1 (7) plus 10 reaches b3 (17), 6 files away.
          if (t >= 0 && t <= 63 && Distance[s][t] <= 2) attacks |= SquareMask[t];
        }
      }

#if HALCYRA_WIDE_MAGICS
  fill_slices(RookMagics, RookTable, RookDeltas, RookWideMagics);
  fill_slices(BishopMagics, BishopTable, BishopDeltas, BishopWideMagics);
#else
  fill_slices(RookMagics, RookTable, RookDeltas, RookHalfMagics);
  fill_slices(BishopMagics, BishopTable, BishopDeltas, BishopHalfMagics);
#endif

  for (Square s = 0; s < 64; ++s) {
    // Reads the slices just filled, so this loop cannot move above them.
    EmptyBoardAttacks[BISHOP][s] = bishop_attacks(s, 0);
    EmptyBoardAttacks[ROOK][s] = rook_attacks(s, 0);
    EmptyBoardAttacks[QUEEN][s] = EmptyBoardAttacks[BISHOP][s] | EmptyBoardAttacks[ROOK][s];
  }

  for (Square s1 = 0; s1 < 64; ++s1)
    for (Square s2 = 0; s2 < 64; ++s2) {
      Between[s1][s2] = 0;
      // Skips pairs not on a common line. It also skips s1 == s2, whose distance of 0 would
      // otherwise be the divisor below.
      if (!(EmptyBoardAttacks[QUEEN][s1] & SquareMask[s2])) continue;
      // The difference over the number of steps gives the direction: a1 (0) to d4 (27) is 27 / 3 =
      // 9, so the set is b2 and c3. Both ends are excluded, and neighbours give an empty set.
      const int delta = (s2 - s1) / Distance[s1][s2];
      for (Square s = s1 + delta; s != s2; s += delta) Between[s1][s2] |= SquareMask[s];
    }
}
