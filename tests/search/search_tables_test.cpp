// Search tables: worked values of the reductions, futility margins and pruning move counts,
// including the clamping of depth and move count at the table edges.
#include "search/search_tables.h"

#include <gtest/gtest.h>

namespace {

struct ReductionRow {
  Depth depth;  // half-plies
  int move_count;
  Depth pv, non_pv;
};

// ln(d) ln(m) / 3 and 0.33 + ln(d) ln(m) / 2.25 plies, doubled and floored once they reach
// one ply; d in plies.
constexpr ReductionRow REDUCTIONS[] = {
    {20, 10, 3, 5},      // d 10, m 10: 1.77 and 2.69 plies
    {6, 4, 0, 2},        // d 3, m 4: the principal-variation value stays below one ply
    {4, 2, 0, 0},        // d 2, m 2: below one ply for both
    {10, 20, 3, 4},      // d 5, m 20
    {4, 63, 0, 3},       // d 2, m 63
    {126, 63, 11, 15},   // the far corner
    {400, 200, 11, 15},  // depth and move count are clamped to the last row and column
    {1, 50, 0, 0},       // depth below one ply: row 0
    {40, 0, 0, 0},       // move count 0: column 0
};

TEST(SearchTables, ReductionsHaveTheirWorkedValues) {
  for (const ReductionRow& row : REDUCTIONS) {
    SCOPED_TRACE(testing::Message() << "depth " << row.depth << " move " << row.move_count);
    EXPECT_EQ(reduction(REDUCTION_PV, row.depth, row.move_count), row.pv);
    EXPECT_EQ(reduction(REDUCTION_NON_PV, row.depth, row.move_count), row.non_pv);
  }
}

TEST(SearchTables, FutilityMarginsHaveTheirWorkedValues) {
  struct Row {
    Depth depth;
    int move_count;
    Value margin;
  };
  // 112 * trunc(log2(d * d / 2) + 1.001) + 45 - 8 * m.
  constexpr Row rows[] = {
      {1, 0, 45},
      {2, 0, 269},
      {3, 0, 381},
      {4, 1, 485},
      {5, 0, 493},
      {13, 63, 325},
      {13, 90, 325},  // move count clamped at 63
      {0, 0, 45},
      {-5, 5, 5},  // predicted depths below one use row 1
      {14, 0, FUTILITY_MARGIN_NONE},
      {30, 10, FUTILITY_MARGIN_NONE},
  };
  for (const Row& row : rows)
    EXPECT_EQ(futility_margin_at(row.depth, row.move_count), row.margin)
        << "depth " << row.depth << " move " << row.move_count;
  EXPECT_EQ(FUTILITY_MARGIN_NONE, 60002);
}

TEST(SearchTables, PruningMoveCountsAndRazoringMargins) {
  struct Row {
    Depth depth;
    int count;
  };
  // trunc(3.001 + d * d / 4); beyond the table nothing is pruned by count.
  constexpr Row rows[] = {{0, 3}, {1, 3}, {4, 7}, {7, 15}, {31, 243}, {32, 256}, {90, 256}};
  for (const Row& row : rows) EXPECT_EQ(pruning_move_count(row.depth), row.count) << row.depth;
  EXPECT_EQ(razoring_margin(2), 544);
  EXPECT_EQ(razoring_margin(7), 624);
}

}  // namespace
