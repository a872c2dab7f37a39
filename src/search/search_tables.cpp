// Search tables: reductions grow with the logarithms of depth and move number; futility
// margins grow with the logarithm of depth and shrink with the move number.
#include "search/search_tables.h"

#include <cmath>

int8_t LateMoveReduction[2][64][64];
int FutilityMarginTable[16][64];
int PruningMoveCounts[32];

namespace {

// A reduction below one ply is not worth the re-search it may cause.
int8_t reduction_entry(double plies) {
  return static_cast<int8_t>(plies >= 1.0 ? std::floor(DEPTH_PER_PLY * plies) : 0);
}

}  // namespace

void build_search_tables() {
  for (int hd = 1; hd < 64; ++hd)
    for (int mc = 1; mc < 64; ++mc) {
      const double product = std::log(double(hd)) * std::log(double(mc));
      LateMoveReduction[REDUCTION_PV][hd][mc] = reduction_entry(product / 3.0);
      LateMoveReduction[REDUCTION_NON_PV][hd][mc] = reduction_entry(0.33 + product / 2.25);
    }

  for (int d = 1; d < 16; ++d)
    for (int mc = 0; mc < 64; ++mc)
      FutilityMarginTable[d][mc] =
          112 * static_cast<int>(std::log2(d * d / 2.0) + 1.001) + 45 - 8 * mc;

  for (int d = 0; d < 32; ++d) PruningMoveCounts[d] = static_cast<int>(3.001 + 0.25 * d * d);
}
