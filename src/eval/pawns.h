// Pawn structure table: per-thread cache of everything that depends only on the pawns
// (structure score, passed pawns, pawn attacks, pawnless files) plus the lazily cached shelter.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "eval/simple_hash.h"
#include "position/position.h"

// One entry, keyed by the pawn key. A slot never filled has filled == false and is never a hit,
// so the configuration without pawns (pawn key 0) is computed like any other. The king squares
// and file sets fit in a byte each, so an entry is one 64-byte cache line, aligned to it: a
// probe touches a single line.
struct alignas(64) PawnInfo {
  Key key;
  Bitboard passers[2];          // passed pawns without an own pawn in front on their file
  Bitboard pawn_attack_set[2];  // squares attacked by each colour's pawns
  uint8_t shelter_king[2];      // king square the cached shelter belongs to; 64 = none yet
  Score structure_score;        // White's point of view, already weighted
  uint8_t pawnless_files[2];    // bit f set when the colour has no pawn on file f
  Score shelter[2];             // cached shelter of each colour for shelter_king
  bool filled;
};
static_assert(sizeof(PawnInfo) == 64, "a pawn entry is one cache line");

// 16384 entries (1048576 bytes, asked for with 64 more to align them), owned and probed by
// one search thread only.
class PawnInfoTable : public SimpleHash<PawnInfo, 16384> {
 public:
  // Allocates and zero-fills the entries on first call; later calls do nothing.
  void allocate() { allocate_entries(); }
  // The entry for the position's pawn key, computed on a miss. Valid until the next probe.
  // The hit test is inline: nearly every probe of a search hits.
  PawnInfo& probe_pawns(const Position& pos) {
    const Key key = pos.pawn_key();
    PawnInfo& e = *slot(key);
    return e.filled && e.key == key ? e : fill_entry(pos, e);
  }

 private:
  PawnInfo& fill_entry(const Position& pos, PawnInfo& e);
};

// Weight applied to the summed pawn terms inside the table.
constexpr Score PawnTermWeight = pack_score(233, 201);

// The middle-game shelter of c's king on king_square from its own pawns, cached in the entry.
Score lookup_shelter(const Position& pos, PawnInfo& entry, Color c, Square king_square);
