// Polyglot book hashing: the published table of random keys and the key of a position,
// which is how Polyglot book files index their entries.
#pragma once

#include "core/types.h"

class Position;

// Table layout: 64 squares for each of the 12 Polyglot piece kinds (black pawn 0, white pawn 1,
// black knight 2, ..., white king 11), then the four castling rights, the eight en-passant
// files and the side-to-move key.
constexpr int POLYGLOT_RANDOM_COUNT = 781;
constexpr int POLYGLOT_CASTLING_OFFSET = 768;
constexpr int POLYGLOT_EN_PASSANT_OFFSET = 772;
constexpr int POLYGLOT_WHITE_TO_MOVE_OFFSET = 780;

extern const Key PolyglotRandoms[POLYGLOT_RANDOM_COUNT];

// Polyglot kind of a piece: 2 * (type - 1), plus 1 for White.
constexpr int polyglot_kind(Piece p) { return 2 * (type_of(p) - PAWN) + (color_of(p) == WHITE); }

// Key of the position in Polyglot books. The en-passant file counts only when a pawn of the
// side to move stands ready to capture on the en-passant square.
Key polyglot_key(const Position& pos);
