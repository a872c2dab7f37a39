// Perft: leaf counts of the legal move tree against the published counts in the test data.
#include "bench/perft.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "position/position.h"

namespace {

// Rows up to this count run in the default test run; larger ones up to the slow limit run
// in the slow test. Sanitizer builds are far slower, so they keep to small rows.
#ifdef HALCYRA_SANITIZED
constexpr int64_t DEFAULT_NODE_LIMIT = 2'000'000;
constexpr int64_t SLOW_NODE_LIMIT = 2'000'000;
#else
constexpr int64_t DEFAULT_NODE_LIMIT = 25'000'000;
constexpr int64_t SLOW_NODE_LIMIT = 250'000'000;
#endif

struct PerftRow {
  std::string name;
  std::string fen;
  bool chess960;
  int depth;  // plies
  int64_t nodes;
};

void PrintTo(const PerftRow& row, std::ostream* os) {
  *os << row.name << " [" << row.fen << (row.chess960 ? "] Chess960" : "]") << " depth "
      << row.depth << " nodes " << row.nodes;
}

struct EpdFile {
  const char* file;
  const char* tag;
  bool chess960;
};

constexpr EpdFile PERFT_FILES[] = {
    {"perft-standard.epd", "standard", false},
    {"perft-tricky.epd", "tricky", false},
    {"perft-tricky-960.epd", "tricky960", true},
    {"perft-960-sample.epd", "sample960", true},
};

// Reads the lines "<FEN> ;D1 n ;D2 n ..." of one file into rows.
std::vector<PerftRow> read_epd(const EpdFile& source) {
  std::vector<PerftRow> rows;
  std::ifstream in(std::string(HALCYRA_TEST_DATA) + "/" + source.file);
  std::string line;
  for (int line_number = 1; std::getline(in, line); ++line_number) {
    std::istringstream fields(line);
    std::string fen, field;
    std::getline(fields, fen, ';');
    while (!fen.empty() && fen.back() == ' ') fen.pop_back();
    while (std::getline(fields, field, ';')) {
      int depth = 0;
      long long nodes = 0;
      if (std::sscanf(field.c_str(), " D%d %lld", &depth, &nodes) != 2) continue;
      const std::string name = std::string(source.tag) + "_" + std::to_string(line_number) + "_D" +
                               std::to_string(depth);
      rows.push_back({name, fen, source.chess960, depth, nodes});
    }
  }
  return rows;
}

std::vector<PerftRow> rows_between(int64_t low, int64_t high) {
  std::vector<PerftRow> rows;
  for (const EpdFile& source : PERFT_FILES)
    for (const PerftRow& row : read_epd(source))
      if (row.nodes > low && row.nodes <= high) rows.push_back(row);
  return rows;
}

std::string row_name(const ::testing::TestParamInfo<PerftRow>& info) { return info.param.name; }

int64_t count_leaves(const PerftRow& row) {
  Position pos;
  pos.set_from_fen(row.fen, row.chess960);
  return perft(pos, row.depth * DEPTH_PER_PLY);
}

class PerftTest : public ::testing::TestWithParam<PerftRow> {};

TEST_P(PerftTest, MatchesPublishedCount) {
  const PerftRow& row = GetParam();
  EXPECT_EQ(count_leaves(row), row.nodes);
}

INSTANTIATE_TEST_SUITE_P(Published, PerftTest,
                         ::testing::ValuesIn(rows_between(0, DEFAULT_NODE_LIMIT)), row_name);

class PerftSlowTest : public ::testing::TestWithParam<PerftRow> {};

TEST_P(PerftSlowTest, MatchesPublishedCount) {
  const PerftRow& row = GetParam();
  EXPECT_EQ(count_leaves(row), row.nodes);
}

INSTANTIATE_TEST_SUITE_P(Published, PerftSlowTest,
                         ::testing::ValuesIn(rows_between(DEFAULT_NODE_LIMIT, SLOW_NODE_LIMIT)),
                         row_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PerftSlowTest);

// Every data file is found and read: a missing file would otherwise just shrink the table.
TEST(PerftData, EveryFileHasRows) {
  for (const EpdFile& source : PERFT_FILES) EXPECT_GE(read_epd(source).size(), 6u) << source.file;
}

// The routine leaves the position as it found it.
TEST(Perft, RestoresThePosition) {
  Position pos;
  const std::string kiwipete =
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  pos.set_from_fen(kiwipete, false);
  const Key key = pos.key();
  const PositionState* const state = pos.state;
  EXPECT_EQ(perft(pos, 3 * DEPTH_PER_PLY), 97862);
  EXPECT_EQ(pos.fen_text(), kiwipete);
  EXPECT_EQ(pos.key(), key);
  EXPECT_EQ(pos.state, state);
}

}  // namespace
