// Option table: acceptance rules for new values, case-insensitive names, defaults that follow
// the processor count, and the "uci" declaration order.
#include "core/options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the option table from outside: each test builds a table with make_option_table for a
// chosen processor count, then assigns, looks up names or prints the listing. Assignment rows get
// a fresh table each, so an accepted value cannot leak into the next row. The process-wide Options
// is only read, in the test that compares it with processor_count.
struct AssignCase {
  const char* option;
  const char* text;
  bool accepted;
  // A refused row lists the default here, such as 4 for Threads or 32 for Hash; an accepted string
  // option reads as 0.
  int value_after;  // the option's value() afterwards
};

void PrintTo(const AssignCase& c, std::ostream* os) {
  *os << '"' << c.option << "\" <- \"" << c.text << '"';
}

class OptionAssign : public ::testing::TestWithParam<AssignCase> {};

TEST_P(OptionAssign, FollowsTheAcceptanceRules) {
  const AssignCase& c = GetParam();
  // The count is fixed at 4 so that the Threads default does not depend on the machine running the
  // test.
  OptionTable table = make_option_table(4);
  UciOption& option = table.at(c.option);
  const std::string before = option.text();
  EXPECT_EQ(option.assign(c.text), c.accepted);
  // Accepted text is stored unchanged, so " 64" keeps its blank although value() reads 64; refused
  // text leaves the old one in place.
  EXPECT_EQ(option.text(), c.accepted ? std::string(c.text) : before);
  EXPECT_EQ(option.value(), c.value_after);
  EXPECT_EQ(option.default_text, make_option_table(4).at(c.option).default_text);
}

// Reading stops at the first character that is not part of a number, so "12abc" gives 12 and "abc"
// gives 0. Zero lies within the range of Skill Level and is accepted there, but Hash starts at 4
// and refuses the same text.
INSTANTIATE_TEST_SUITE_P(
    Rules, OptionAssign,
    ::testing::Values(
        // spin: bounds inclusive, C-library reading of the text, which is kept as given
        AssignCase{"Threads", "1", true, 1}, AssignCase{"Threads", "32", true, 32},
        AssignCase{"Threads", "0", false, 4}, AssignCase{"Threads", "33", false, 4},
        AssignCase{"Threads", "true", false, 4}, AssignCase{"Threads", "", false, 4},
        AssignCase{"Hash", "8192", true, 8192}, AssignCase{"Hash", "8193", false, 32},
        AssignCase{"Hash", "-64", false, 32}, AssignCase{"Hash", "99999999999", false, 32},
        AssignCase{"Hash", "abc", false, 32}, AssignCase{"Hash", " 64", true, 64},
        AssignCase{"Skill Level", "12abc", true, 12}, AssignCase{"Skill Level", "abc", true, 0},
        AssignCase{"Skill Level", "-0", true, 0},
        AssignCase{"Skill Level", "-99999999999", false, 20},
        // check and button: exactly "true" or "false"
        AssignCase{"Ponder", "false", true, 0}, AssignCase{"Ponder", "FALSE", false, 1},
        AssignCase{"Ponder", "1", false, 1}, AssignCase{"Ponder", "", false, 1},
        AssignCase{"Clear Hash", "true", true, 1}, AssignCase{"Clear Hash", "yes", false, 0},
        // string: anything but the two truth words
        AssignCase{"Book File", "false", false, 0}, AssignCase{"Book File", "my book.bin", true, 0},
        AssignCase{"Search Log Filename", "true", false, 0}));

TEST(OptionTable, NamesMatchWithoutRegardToCase) {
  OptionTable table = make_option_table(4);
  // Asserted, because the next check dereferences the iterator.
  ASSERT_NE(table.find("multipv"), table.end());
  EXPECT_EQ(table.find("multipv")->first, "MultiPV");
  EXPECT_EQ(table.find("uci_CHESS960")->first, "UCI_Chess960");
  EXPECT_EQ(table.find("CLEAR hash")->first, "Clear Hash");
  EXPECT_EQ(table.find("Foo Bar"), table.end());
  EXPECT_EQ(table.find("Hash "), table.end());  // a prefix match is no match
  EXPECT_EQ(table.size(), 27u);
  // Two names count as the same key when neither is less than the other, hence the checks in both
  // directions. A name that is a prefix of another sorts first.
  const OptionNameLess less;
  EXPECT_TRUE(less("Hash", "hashx"));
  EXPECT_FALSE(less("hashx", "Hash"));
  EXPECT_FALSE(less("HASH", "hash"));
  EXPECT_FALSE(less("hash", "HASH"));
}

struct ProcessorCase {
  int processors;
  int threads;
  int min_split_depth;
};

void PrintTo(const ProcessorCase& c, std::ostream* os) { *os << c.processors << " processors"; }

class ProcessorDefaults : public ::testing::TestWithParam<ProcessorCase> {};

TEST_P(ProcessorDefaults, SetThreadsAndSplitDepth) {
  const ProcessorCase& c = GetParam();
  OptionTable table = make_option_table(c.processors);
  EXPECT_EQ(table.at("Threads").value(), c.threads);
  EXPECT_EQ(table.at("Threads").default_text, std::to_string(c.threads));
  EXPECT_EQ(table.at("Min Split Depth").value(), c.min_split_depth);
}

// Threads follows the count between 1 and 32: 0 processors are raised to 1 and 64 are cut to 32.
// The split depth stays 4 in these rows.
INSTANTIATE_TEST_SUITE_P(Counts, ProcessorDefaults,
                         ::testing::Values(ProcessorCase{0, 1, 4}, ProcessorCase{1, 1, 4},
                                           ProcessorCase{4, 4, 4}, ProcessorCase{7, 7, 4},
                                           ProcessorCase{8, 8, 4}, ProcessorCase{64, 32, 4}));

TEST(OptionTable, ProcessTableUsesTheMachinesProcessorCount) {
  const int cpus = processor_count();
  EXPECT_GE(cpus, 1);
  EXPECT_LE(cpus, 32);
  EXPECT_EQ(Options.at("Threads").default_text, std::to_string(cpus));
}

TEST(OptionListing, DeclaresEveryOptionInIndexOrder) {
  const OptionTable table = make_option_table(4);
  std::istringstream listing(option_listing(table));
  std::vector<std::string> lines;
  for (std::string line; std::getline(listing, line);) lines.push_back(line);
  // 27 options plus the empty first line; asserted because the checks below index up to 27.
  ASSERT_EQ(lines.size(), 28u);  // the listing starts with a line feed
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "option name Use Search Log type check default false");
  EXPECT_EQ(lines[2], "option name Search Log Filename type string default SearchLog.txt");
  EXPECT_EQ(lines[12], "option name Min Split Depth type spin default 4 min 4 max 7");
  EXPECT_EQ(lines[16], "option name Hash type spin default 32 min 4 max 8192");
  EXPECT_EQ(lines[17], "option name Clear Hash type button");
  EXPECT_EQ(lines[27], "option name UCI_AnalyseMode type check default false");
  // The table iterates in name order, so the zero-based index locates each entry's line, one
  // further on for the empty line. rfind from position 0 tests for a prefix, and " type " keeps a
  // longer name from matching.
  for (const auto& entry : table)
    EXPECT_EQ(lines[1 + entry.second.index].rfind("option name " + entry.first + " type ", 0), 0u)
        << entry.first;
}

}  // namespace
