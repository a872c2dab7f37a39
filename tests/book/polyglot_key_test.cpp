// Polyglot book keys: the random table against the published values, the published test
// keys, and the single contributions of each castling right and of the en-passant file.
#include "book/polyglot_key.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "position/position.h"

namespace {

const std::string DATA_DIR = HALCYRA_TEST_DATA;

Key key_of(const std::string& fen, bool chess960 = false) {
  Position pos;
  pos.set_from_fen(fen, chess960);
  return polyglot_key(pos);
}

TEST(PolyglotKey, RandomTableEqualsThePublishedValues) {
  std::ifstream in(DATA_DIR + "/polyglot-randoms.txt");
  ASSERT_TRUE(in) << "missing polyglot-randoms.txt";
  std::string hex;
  int count = 0;
  while (in >> hex) {
    ASSERT_LT(count, POLYGLOT_RANDOM_COUNT);
    EXPECT_EQ(PolyglotRandoms[count], std::stoull(hex, nullptr, 16)) << "index " << count;
    ++count;
  }
  EXPECT_EQ(count, POLYGLOT_RANDOM_COUNT);
}

// Lines "FEN<TAB>key"; the last two carry an en-passant square that no pawn can use and
// must hash like the same position without it.
TEST(PolyglotKey, PublishedTestKeys) {
  std::ifstream in(DATA_DIR + "/polyglot-test-vectors.txt");
  ASSERT_TRUE(in) << "missing polyglot-test-vectors.txt";
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string fen = line.substr(0, tab);
    EXPECT_EQ(key_of(fen), std::stoull(line.substr(tab + 1), nullptr, 16)) << fen;
    ++count;
  }
  EXPECT_EQ(count, 11);
}

struct ContributionCase {
  const char* name;
  const char* with;     // a position
  const char* without;  // the same position without the right or en-passant square
  bool chess960;
  int index;  // the table value that makes the difference; -1 for none
};

void PrintTo(const ContributionCase& c, std::ostream* os) { *os << c.name; }

const ContributionCase CONTRIBUTIONS[] = {
    {"white_short", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "4k3/8/8/8/8/8/8/4K2R w - - 0 1", false,
     POLYGLOT_CASTLING_OFFSET},
    {"white_long", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false,
     POLYGLOT_CASTLING_OFFSET + 1},
    {"black_short", "4k2r/8/8/8/8/8/8/4K3 b k - 0 1", "4k2r/8/8/8/8/8/8/4K3 b - - 0 1", false,
     POLYGLOT_CASTLING_OFFSET + 2},
    {"black_long", "r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "r3k3/8/8/8/8/8/8/4K3 b - - 0 1", false,
     POLYGLOT_CASTLING_OFFSET + 3},
    // In Chess960 a right counts as short or long by the side of the king its rook stands on.
    {"chess960_long_beside_king", "4k3/8/8/8/8/8/8/RK6 w A - 0 1", "4k3/8/8/8/8/8/8/RK6 w - - 0 1",
     true, POLYGLOT_CASTLING_OFFSET + 1},
    {"chess960_short_beside_king", "6kr/8/8/8/8/8/8/4K3 b h - 0 1", "6kr/8/8/8/8/8/8/4K3 b - - 0 1",
     true, POLYGLOT_CASTLING_OFFSET + 2},
    // En passant counts when a pawn of the side to move stands beside the pushed pawn, even
    // one that may not take because it is pinned.
    {"ep_white_takes_left", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1",
     false, POLYGLOT_EN_PASSANT_OFFSET + FILE_D},
    {"ep_white_takes_right_on_h", "4k3/8/8/6Pp/8/8/8/4K3 w - h6 0 1",
     "4k3/8/8/6Pp/8/8/8/4K3 w - - 0 1", false, POLYGLOT_EN_PASSANT_OFFSET + FILE_H},
    {"ep_black_takes_on_a", "4k3/8/8/8/Pp6/8/8/4K3 b - a3 0 1", "4k3/8/8/8/Pp6/8/8/4K3 b - - 0 1",
     false, POLYGLOT_EN_PASSANT_OFFSET + FILE_A},
    {"ep_pinned_taker", "4K3/8/8/8/kPp4R/8/8/8 b - b3 0 1", "4K3/8/8/8/kPp4R/8/8/8 b - - 0 1",
     false, POLYGLOT_EN_PASSANT_OFFSET + FILE_B},
    {"ep_no_pawn_beside", "4k3/8/8/3p4/8/4P3/8/4K3 w - d6 0 1", "4k3/8/8/3p4/8/4P3/8/4K3 w - - 0 1",
     false, -1},
    {"ep_only_a_rook_beside", "4k3/8/8/3pR3/8/8/8/4K3 w - d6 0 1",
     "4k3/8/8/3pR3/8/8/8/4K3 w - - 0 1", false, -1},
    {"ep_pawn_of_side_not_to_move", "4k3/8/8/2Pp4/8/8/8/4K3 b - d6 0 1",
     "4k3/8/8/2Pp4/8/8/8/4K3 b - - 0 1", false, -1},
};

class PolyglotKeyContribution : public ::testing::TestWithParam<ContributionCase> {};

TEST_P(PolyglotKeyContribution, DiffersByOneTableValue) {
  const ContributionCase& c = GetParam();
  const Key difference = key_of(c.with, c.chess960) ^ key_of(c.without, c.chess960);
  EXPECT_EQ(difference, c.index < 0 ? Key(0) : PolyglotRandoms[c.index]);
}

INSTANTIATE_TEST_SUITE_P(Rows, PolyglotKeyContribution, ::testing::ValuesIn(CONTRIBUTIONS),
                         [](const ::testing::TestParamInfo<ContributionCase>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
