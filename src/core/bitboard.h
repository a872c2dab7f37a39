// Bitboards and attack tables: board geometry, leaper attacks and magic-bitboard slider
// lookups, all built once at start-up by build_bitboards() and read-only afterwards.
#pragma once

#include "core/types.h"

// A 64-bit processor multiplies the masked occupancy by the magic in one step; a 32-bit one
// works on the two 32-bit halves, two products XORed together, as the search for the
// multipliers does.
#if defined(__x86_64__) || defined(__aarch64__) || defined(_M_X64) || defined(_M_ARM64)
#define HALCYRA_WIDE_MAGICS 1
constexpr uint32_t MAGIC_INDEX_BITS = 64;
#else
#define HALCYRA_WIDE_MAGICS 0
constexpr uint32_t MAGIC_INDEX_BITS = 32;
#endif

// One square's slice of a slider attack table.
struct SliderMagic {
  Bitboard mask;      // relevant occupancy squares
  Bitboard magic;     // multiplier, whole or as two 32-bit halves
  uint32_t shift;     // MAGIC_INDEX_BITS minus the number of mask bits
  Bitboard* attacks;  // first of the square's 2^bits entries
};

constexpr int ROOK_TABLE_SIZE = 102400;
constexpr int BISHOP_TABLE_SIZE = 5248;

extern int ByteBitCount[256];
extern Bitboard SquareMask[64];
extern Bitboard SquareClearMask[65];
extern Bitboard FileMask[8];
extern Bitboard RankMask[8];
extern Bitboard AdjacentFilesMask[8];
extern Bitboard FileAndAdjacentMask[8];
extern Bitboard RanksAhead[2][8];
extern Bitboard ForwardFileMask[2][64];
extern Bitboard PassedPawnSpan[2][64];
extern Bitboard AdjacentForwardSpan[2][64];
extern int Distance[64][64];
extern Square LsbIndex[64];
extern Bitboard LeaperAttacks[16][64];
extern SliderMagic RookMagics[64];
extern SliderMagic BishopMagics[64];
extern Bitboard EmptyBoardAttacks[8][64];
extern Bitboard Between[64][64];

// The squares of the same colour as s; testing s's mask against DARK_SQUARES lets the
// evaluation reuse the mask it has at hand.
inline Bitboard same_color_squares(Square s) {
  return (DARK_SQUARES & SquareMask[s]) ? DARK_SQUARES : ~DARK_SQUARES;
}

// Builds every table above; the slider slices are filled from the stored multipliers.
void build_bitboards();

// The multipliers that search_half_magics finds, for the 32-bit-halves index, and the
// whole-word multipliers of the one-product index; build_bitboards uses the set that fits
// the target.
extern const Bitboard RookHalfMagics[64];
extern const Bitboard BishopHalfMagics[64];
extern const Bitboard RookWideMagics[64];
extern const Bitboard BishopWideMagics[64];

// The start-up construction of the slider tables by search: random candidates steered by
// the square's rank, tried against every occupancy of the mask with the 32-bit-halves index
// (shift 32 minus the mask's bits), until each square has one that fits. Fills the 64
// records and their slices in `table` (ROOK_TABLE_SIZE or BISHOP_TABLE_SIZE entries). Needs
// the geometry tables of build_bitboards.
void search_half_magics(PieceType slider, SliderMagic magics[64], Bitboard* table);

inline uint32_t low32(Bitboard b) { return static_cast<uint32_t>(b); }
inline uint32_t high32(Bitboard b) { return static_cast<uint32_t>(b >> 32); }

// The index of the two 32-bit products, whatever the target.
inline unsigned half_magic_index(const SliderMagic& m, Bitboard occupied) {
  uint32_t lo = (low32(occupied) & low32(m.mask)) * low32(m.magic);
  uint32_t hi = (high32(occupied) & high32(m.mask)) * high32(m.magic);
  return (lo ^ hi) >> m.shift;
}

inline unsigned magic_index(const SliderMagic& m, Bitboard occupied) {
#if HALCYRA_WIDE_MAGICS
  return static_cast<unsigned>(((occupied & m.mask) * m.magic) >> m.shift);
#else
  return half_magic_index(m, occupied);
#endif
}

inline Bitboard rook_attacks(Square s, Bitboard occupied) {
  return RookMagics[s].attacks[magic_index(RookMagics[s], occupied)];
}
inline Bitboard bishop_attacks(Square s, Bitboard occupied) {
  return BishopMagics[s].attacks[magic_index(BishopMagics[s], occupied)];
}
inline Bitboard queen_attacks(Square s, Bitboard occupied) {
  return rook_attacks(s, occupied) | bishop_attacks(s, occupied);
}

// Full population count: one instruction where the build targets a processor that has it,
// otherwise by summing bit fields in one 64-bit register, or on two 32-bit halves where
// 64-bit arithmetic is slow.
inline int popcount(Bitboard b) {
#if defined(__POPCNT__)
  return __builtin_popcountll(b);
#elif defined(__x86_64__) || defined(__aarch64__)
  b -= (b >> 1) & 0x5555555555555555ull;
  b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
  b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((b * 0x0101010101010101ull) >> 56);
#else
  uint32_t lo = low32(b), hi = high32(b);
  lo -= (lo >> 1) & 0x55555555u;
  hi -= (hi >> 1) & 0x55555555u;
  lo = (lo & 0x33333333u) + ((lo >> 2) & 0x33333333u);
  hi = (hi & 0x33333333u) + ((hi >> 2) & 0x33333333u);
  lo = (lo + (lo >> 4)) & 0x0F0F0F0Fu;
  hi = (hi + (hi >> 4)) & 0x0F0F0F0Fu;
  return static_cast<int>(((lo + hi) * 0x01010101u) >> 24);
#endif
}

// Population count that is correct only for at most 15 set bits.
inline int popcount_small(Bitboard b) {
#if defined(__POPCNT__)
  return __builtin_popcountll(b);
#elif defined(__x86_64__) || defined(__aarch64__)
  // Sixteen 4-bit counts; the multiply sums them into the top nibble, which holds up to 15.
  b -= (b >> 1) & 0x5555555555555555ull;
  b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
  return static_cast<int>((b * 0x1111111111111111ull) >> 60);
#else
  uint32_t lo = low32(b), hi = high32(b);
  lo -= (lo >> 1) & 0x55555555u;
  hi -= (hi >> 1) & 0x55555555u;
  uint32_t v = (lo & 0x33333333u) + ((lo >> 2) & 0x33333333u) + (hi & 0x33333333u) +
               ((hi >> 2) & 0x33333333u);
  return static_cast<int>((v * 0x11111111u) >> 28);
#endif
}

// Square of the lowest set bit of a non-empty bitboard: one bit-scan instruction on a 64-bit
// processor, a folded De Bruijn product on 32-bit halves elsewhere.
inline Square lsb(Bitboard b) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__aarch64__))
  return static_cast<Square>(__builtin_ctzll(b));
#else
  Bitboard x = b ^ (b - 1);
  uint32_t folded = low32(x) ^ high32(x);
  return LsbIndex[(folded * 0x783A9B23u) >> 26];
#endif
}

// Square of the lowest set bit, which is cleared from b.
inline Square take_lowest(Bitboard& b) {
  Square s = lsb(b);
  b &= b - 1;
  return s;
}

inline bool several(Bitboard b) { return (b & (b - 1)) != 0; }

inline bool on_one_line(Square a, Square b, Square c) {
  return ((Between[a][b] | Between[a][c] | Between[b][c]) &
          (SquareMask[a] | SquareMask[b] | SquareMask[c])) != 0;
}

// Squares from a to b inclusive; both lie on one rank.
inline Bitboard rank_span(Square a, Square b) {
  const Square low = a < b ? a : b, high = a < b ? b : a;
  return (SquareMask[high] << 1) - SquareMask[low];
}

// Shifts of a whole set one step in a direction, without wrapping round the board edge.
inline Bitboard shift_up(Bitboard b) { return b << 8; }
inline Bitboard shift_down(Bitboard b) { return b >> 8; }
inline Bitboard shift_up_right(Bitboard b) { return (b & ~0x8080808080808080ULL) << 9; }
inline Bitboard shift_up_left(Bitboard b) { return (b & ~0x0101010101010101ULL) << 7; }
inline Bitboard shift_down_left(Bitboard b) { return (b & ~0x0101010101010101ULL) >> 9; }
inline Bitboard shift_down_right(Bitboard b) { return (b & ~0x8080808080808080ULL) >> 7; }

// One step towards colour Us's last rank: the squares a pawn set pushes to.
template <Color Us>
inline Bitboard shift_forward(Bitboard b) {
  return Us == WHITE ? shift_up(b) : shift_down(b);
}
