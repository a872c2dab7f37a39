// KPK bitbase: one bit per placement of king and pawn against king, telling whether the side
// with the pawn wins. Installed once at start-up; read-only afterwards.
#pragma once

#include <cstdint>

#include "core/types.h"

// 2 sides to move x 64 Black king squares x 64 White king squares x 24 pawn squares.
constexpr int KPK_POSITIONS = 2 * 64 * 64 * 24;
constexpr int KPK_WORDS = KPK_POSITIONS / 32;

// Bit i of the table (bit i % 32 of word i / 32) is set when position index i is won.
extern uint32_t KpkWinBits[KPK_WORDS];

// The table as compute_kpk builds it, kept in the source so that start-up need not repeat
// the propagation (it costs more than the rest of start-up together).
extern const uint32_t KpkStoredWinBits[KPK_WORDS];

// Bit 0 side to move, bits 1-6 Black king, bits 7-12 White king, bits 13-14 pawn file,
// bits 15-17 pawn rank less one. The pawn must stand on files a to d, ranks 2 to 7.
constexpr int kpk_index(Square wking, Square bking, Square pawn, Color side) {
  return side + 2 * bking + 128 * wking + 8192 * (file_of(pawn) + 4 * (rank_of(pawn) - 1));
}

// Fills KpkWinBits from the stored table.
void build_kpk();

// Classifies every position and propagates the results backwards until nothing changes;
// needs the attack tables.
void compute_kpk(uint32_t bits[KPK_WORDS]);

// Whether White wins; White owns the pawn, which stands on files a to d, ranks 2 to 7.
inline bool kpk_wins(Square wking, Square pawn, Square bking, Color side) {
  const int index = kpk_index(wking, bking, pawn, side);
  return (KpkWinBits[index >> 5] >> (index & 31)) & 1;
}
