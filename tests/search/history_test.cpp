// History and gains: the history bound drops updates that would reach it, the gain decays
// by one unless the new delta is larger, and clearing resets both.
#include "search/history.h"

#include <gtest/gtest.h>

namespace {

TEST(History, UpdatesThatWouldReachTheLimitAreDropped) {
  struct Row {
    int32_t start, bonus, expected;
  };
  constexpr Row rows[] = {
      {1990, 100, 1990},    // 2090 would leave the range
      {1990, 9, 1999},      // the largest value kept
      {1999, 1, 1999},      // exactly 2000 is out
      {-1950, -49, -1999},  // one above the negative limit
      {-1999, -1, -1999},   // a further penalty of 1 is dropped
      {0, 100, 100},       {150, -400, -250},
  };
  HistoryTable& h = History;
  for (const Row& row : rows) {
    h.clear();
    h.add(W_KNIGHT, SQ_F3, row.start);
    ASSERT_EQ(h.value(W_KNIGHT, SQ_F3), row.start);
    h.add(W_KNIGHT, SQ_F3, row.bonus);
    EXPECT_EQ(h.value(W_KNIGHT, SQ_F3), row.expected) << row.start << " + " << row.bonus;
    EXPECT_EQ(h.value(B_KNIGHT, SQ_F3), 0) << "other pieces are separate";
    EXPECT_EQ(h.value(W_KNIGHT, SQ_F6), 0) << "other squares are separate";
  }
  h.clear();
}

TEST(History, GainsDecayUnlessRaised) {
  struct Row {
    int32_t gain, delta, expected;
  };
  constexpr Row rows[] = {{50, 20, 49}, {50, 80, 80}, {50, 49, 49}, {0, -30, -1}, {-5, -30, -6}};
  HistoryTable& h = History;
  for (const Row& row : rows) {
    h.clear();
    h.gains[B_QUEEN][SQ_D4] = row.gain;
    h.raise_gain(B_QUEEN, SQ_D4, row.delta);
    EXPECT_EQ(h.gain(B_QUEEN, SQ_D4), row.expected) << row.gain << " with " << row.delta;
  }
  h.clear();
  EXPECT_EQ(h.gain(B_QUEEN, SQ_D4), 0);
}

}  // namespace
