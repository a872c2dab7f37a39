// Perft: counts the leaf nodes of the legal move tree, with bulk counting at the last ply.
#pragma once

#include <cstdint>

#include "core/types.h"

class Position;

// depth in Depth units (two per ply); must be at least one ply.
int64_t perft(Position& pos, Depth depth);
