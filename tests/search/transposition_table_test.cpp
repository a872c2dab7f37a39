// Transposition table: sizing, storing and probing, the replacement rule over whole
// clusters, generations and the mate-score conversion.
#include "search/transposition_table.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Keys that share their low half land in the same cluster and differ in the stored half.
Key cluster_key(int n, uint32_t low = 0x1234u) { return (Key(n + 1) << 32) | low; }

TEST(TranspositionTable, SizesToTheLargestPowerOfTwoThatFits) {
  struct Row {
    int megabytes;
    uint32_t clusters;
  };
  // A cluster takes 64 bytes (4 MB / 65536). 100 MB would hold 1638400 of them, and the largest
  // power of two below that is 1048576. Zero and negative sizes end at a floor of 1024 clusters.
  constexpr Row rows[] = {{4, 65536},     {32, 524288}, {100, 1048576}, {127, 1048576},
                          {128, 2097152}, {1, 16384},   {0, 1024},      {-7, 1024}};
  for (const Row& row : rows) {
    TranspositionTable table;
    ASSERT_TRUE(table.resize(row.megabytes));
    EXPECT_EQ(table.cluster_count(), row.clusters) << row.megabytes << " MB";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table.clusters()) % 64, 0u) << "cache-line aligned";
    TranspositionEntry e;
    EXPECT_FALSE(table.probe(cluster_key(0), e)) << "a new table is empty";
  }
}

TEST(TranspositionTable, SameSizeKeepsTheEntriesAndClearEmptiesThem) {
  TranspositionTable table;
  table.resize(4);
  // The numbers all differ, so two fields mixed up between store and probe would show.
  table.store(cluster_key(3), 77, BOUND_LOWER, 12, 0x1234, 40, 5);
  table.resize(5);  // still 65536 clusters
  TranspositionEntry e;
  ASSERT_TRUE(table.probe(cluster_key(3), e));
  EXPECT_EQ(e.value, 77);
  EXPECT_EQ(e.bound, BOUND_LOWER);
  EXPECT_EQ(e.depth, 12);
  EXPECT_EQ(e.move, 0x1234);
  EXPECT_EQ(e.static_eval, 40);
  EXPECT_EQ(e.eval_margin, 5);
  table.resize(8);  // a new size starts empty
  EXPECT_FALSE(table.probe(cluster_key(3), e));
  // The resize has already emptied the table; without this entry the probe after clear would miss
  // in any case.
  table.store(cluster_key(3), 1, BOUND_EXACT, 2, 0, 0, 0);
  table.clear();
  EXPECT_FALSE(table.probe(cluster_key(3), e));
}

TEST(TranspositionTable, AMoveOfZeroKeepsTheMoveOfTheSamePositionOnly) {
  TranspositionTable table;
  table.resize(4);
  table.store(cluster_key(0), 10, BOUND_LOWER, 4, 0x0ABC, 1, 2);
  // Same key again: value, bound, depth and evaluations are overwritten, although the old entry
  // was deeper. Only the move survives, because the new one is NO_MOVE.
  table.store(cluster_key(0), VALUE_NONE, BOUND_NONE, NO_DEPTH, NO_MOVE, 3, 4);
  TranspositionEntry e;
  ASSERT_TRUE(table.probe(cluster_key(0), e));
  EXPECT_EQ(e.move, 0x0ABC);
  EXPECT_EQ(e.value, VALUE_NONE);
  EXPECT_EQ(e.depth, NO_DEPTH);
  EXPECT_EQ(e.static_eval, 3);

  // Fill the cluster, then replace another position's slot with move 0.
  for (int i = 1; i < CLUSTER_ENTRIES; ++i)
    table.store(cluster_key(i), 0, BOUND_LOWER, 20, 0x0111 * i, 0, 0);
  // Slot 0 now has NO_DEPTH and the others depth 20, so slot 0 is replaced. Its move 0x0ABC
  // belongs to another position and must not pass to the new key.
  table.store(cluster_key(9), 0, BOUND_UPPER, 2, NO_MOVE, 0, 0);
  ASSERT_TRUE(table.probe(cluster_key(9), e));
  EXPECT_EQ(e.move, 0);
  EXPECT_FALSE(table.probe(cluster_key(0), e)) << "the shallowest slot was the victim";
}

// One full cluster, with array index i describing slot i, and the slot that the next store must
// replace.
struct ReplacementRow {
  const char* name;
  bool old[CLUSTER_ENTRIES];  // written in an earlier generation
  bool exact[CLUSTER_ENTRIES];
  Depth depth[CLUSTER_ENTRIES];
  int victim;
};

// The victims fit a walk that starts with slot 0 as the candidate. In the fifth row slot 1 is
// older but exact and does not displace it, slot 2 is older and inexact and does, and slot 3,
// though shallower, is current and cannot take over from an older candidate.
constexpr ReplacementRow REPLACEMENTS[] = {
    {"current generation: first of the shallowest",
     {false, false, false, false},
     {false, false, false, false},
     {8, 4, 4, 6},
     1},
    {"an older entry that is not exact goes first whatever the depths",
     {false, false, false, true},
     {false, false, false, false},
     {2, 2, 2, 20},
     3},
    {"all older: first of the shallowest",
     {true, true, true, true},
     {false, false, false, false},
     {6, 4, 4, 8},
     1},
    {"an exact entry never displaces an older candidate",
     {true, true, true, true},
     {false, true, false, false},
     {6, 2, 6, 6},
     0},
    {"a current candidate falls to an older inexact entry, not to an older exact one",
     {false, true, true, false},
     {false, true, false, false},
     {2, 10, 10, 1},
     2},
    {"equal depths keep the earlier candidate",
     {false, false, false, false},
     {true, false, true, false},
     {5, 5, 5, 5},
     0},
};

TEST(TranspositionTable, ReplacementRuleOverOneCluster) {
  for (const ReplacementRow& row : REPLACEMENTS) {
    SCOPED_TRACE(row.name);
    TranspositionTable table;
    table.resize(4);
    // The cluster starts empty and is filled in order, so key i sits in slot i; the row's arrays
    // and the victim index rely on that.
    for (int i = 0; i < CLUSTER_ENTRIES; ++i)
      table.store(cluster_key(i), 0, row.exact[i] ? BOUND_EXACT : BOUND_LOWER, row.depth[i],
                  0x0100 + i, 0, 0);
    // This makes all four entries older at once. Refresh then lifts those not marked old to the
    // new generation, without moving them to other slots.
    table.next_generation();
    for (int i = 0; i < CLUSTER_ENTRIES; ++i)
      if (!row.old[i]) table.refresh(cluster_key(i));

    // Depth 1 is less than the victim's depth in each row: a new position is stored even when it
    // is shallower than what it replaces.
    table.store(cluster_key(7), 0, BOUND_UPPER, 1, 0x0777, 0, 0);
    for (int i = 0; i < CLUSTER_ENTRIES; ++i) {
      TranspositionEntry e;
      EXPECT_EQ(table.probe(cluster_key(i), e), i != row.victim) << "slot " << i;
    }
    // The slot keeps only the upper half of the key, here 8, since the lower half already selects
    // the cluster.
    EXPECT_EQ(table.slot(cluster_key(7), row.victim).key32, uint32_t(cluster_key(7) >> 32));
    EXPECT_EQ(table.slot(cluster_key(7), row.victim).generation, table.generation());
  }
}

TEST(TranspositionTable, GenerationWrapsAndRefreshMarksTheEntry) {
  TranspositionTable table;
  table.resize(4);
  const uint8_t start = table.generation();
  table.store(cluster_key(0), 0, BOUND_LOWER, 2, 0, 0, 0);
  // The generation is an 8-bit number, so 255 steps end one short of the start and the untouched
  // entry still differs from the current generation. The step after the refresh is the 256th and
  // closes the circle.
  for (int i = 0; i < 255; ++i) table.next_generation();
  EXPECT_EQ(table.slot(cluster_key(0), 0).generation, start);
  table.refresh(cluster_key(0));
  EXPECT_EQ(table.slot(cluster_key(0), 0).generation, uint8_t(start + 255));
  table.next_generation();
  EXPECT_EQ(table.generation(), start);
}

TEST(TranspositionTable, MateScoresAreStoredRelativeToTheNode) {
  // The value counts a mate from the root, the stored one from the node at this ply.
  struct Row {
    Value value;
    int ply;
    Value stored;
  };
  // VALUE_MATE - 10 is a mate ten plies from the root; at ply 7 three remain, so VALUE_MATE - 3 is
  // stored. The shift begins exactly at VALUE_MATE_BOUND, with the sign mirrored for losses;
  // scores nearer zero pass unchanged.
  constexpr Row rows[] = {
      {VALUE_MATE - 10, 7, VALUE_MATE - 3},
      {-(VALUE_MATE - 10), 7, -(VALUE_MATE - 3)},
      {VALUE_MATE_BOUND, 4, VALUE_MATE_BOUND + 4},
      {VALUE_MATE_BOUND - 1, 4, VALUE_MATE_BOUND - 1},
      {-VALUE_MATE_BOUND + 1, 4, -VALUE_MATE_BOUND + 1},
      {250, 9, 250},
      {VALUE_DECISIVE, 3, VALUE_DECISIVE},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(to_table_value(row.value, row.ply), row.stored) << row.value;
    // Reading at the same ply must undo the shift: VALUE_MATE_BOUND + 4 at ply 4 gives
    // VALUE_MATE_BOUND again.
    EXPECT_EQ(from_table_value(row.stored, row.ply), row.value) << row.value;
  }
  // Stored at ply 7, read back at ply 3: the mate is four plies nearer the root.
  EXPECT_EQ(from_table_value(to_table_value(VALUE_MATE - 10, 7), 3), VALUE_MATE - 6);
}

}  // namespace
