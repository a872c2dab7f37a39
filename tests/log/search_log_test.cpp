// Search log: the golden text of one search's records (header, iteration lines with their
// widths, signs, mate forms, times, node forms and wrapping, summary), and the file as a
// real search leaves it: appended in order, untouched when the log is off, and a name that
// cannot be opened changes nothing else.
#include "log/search_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "search/search_fixture.h"

namespace {

// Plays the words on the position itself, because each word is parsed against the position its
// predecessors lead to, then takes everything back so the caller's position is as before. The text
// must therefore be legal moves in playing order.
std::vector<Move> moves_of(Position& pos, const std::string& text) {
  std::vector<Move> moves;
  // make_move receives each state by reference. A deque keeps its elements in place while growing
  // at the end, where a vector could move them and leave earlier references dangling.
  std::deque<PositionState> states;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    moves.push_back(parse_uci_move(pos, word));
    states.emplace_back();
    pos.make_move(moves.back(), states.back());
  }
  // Last move first, and before the terminator is added, so NO_MOVE never reaches unmake_move.
  for (auto it = moves.rbegin(); it != moves.rend(); ++it) pos.unmake_move(*it);
  // The log functions get only a pointer from data(), so this entry marks the end of the line.
  moves.push_back(NO_MOVE);
  return moves;
}

TEST(SearchLog, RecordsOfOneSearchHaveTheirGoldenText) {
  Position pos;
  pos.set_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false);
  SearchLimits limits;
  limits.time = 60000;
  limits.inc = 1000;
  limits.ponder = 1;
  const auto one = moves_of(pos, "e2e4");
  const auto ruy = moves_of(
      pos, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 h2h3");
  const auto two = moves_of(pos, "d2d4 d7d5");
  const auto open_game = moves_of(pos, "e2e4 e7e5");

  // Read after moves_of has made its moves, so the later comparison covers the log calls alone.
  const uint64_t nodes_before = pos.nodes;
  std::string text = log_header(pos, limits);
  text += log_iteration_line(pos, 1, 70, 0, 123, one.data());
  text += log_iteration_line(pos, 7, -99, 59999, 999999, two.data());
  text += log_iteration_line(pos, 9, 0, 60000, 1000000, two.data());
  text += log_iteration_line(pos, 12, -(VALUE_MATE - 5), 3723004, 1234567, ruy.data());
  text += log_iteration_line(pos, 30, VALUE_MATE - 1, 3600000, 5000000000ULL, one.data());
  text += log_summary(pos, 1234567, 1000, open_game[0], open_game[1]);
  text += log_summary(pos, 42, 0, one[0], NO_MOVE);

  // Scores are divided by 198: 70 gives +0.35 and -99 gives -0.50. Five plies from being mated
  // prints -#2, one ply from mating prints #1. Times drop the fraction, so 59999 ms is 00:59, and
  // hours appear from 3600000 ms. Node counts are cut, not rounded: 999999 stays whole, 1234567
  // becomes 1234K. The 17-move line breaks after 14 moves and continues under the move column. A
  // search of 0 ms reports 0 nodes per second.
  const std::string golden =
      "\nSearching: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
      "infinite: 0 ponder: 1 time: 60000 increment: 1000 moves to go: 0\n"
      " 1   +0.35   00:00     123  e4 \n"
      " 7   -0.50   00:59  999999  d4 d5 \n"
      " 9   +0.00   01:00   1000K  d4 d5 \n"
      "12     -#2 1:02:03   1234K  e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 \n"
      "                            c3 O-O h3 \n"
      "30      #1 1:00:00   5000M  e4 \n"
      "Nodes: 1234567\nNodes/second: 1234567\nBest move: e4\nPonder move: e5\n"
      "Nodes: 42\nNodes/second: 0\nBest move: e4\nPonder move: (none)\n";
  EXPECT_EQ(text, golden);
  EXPECT_EQ(pos.fen_text(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_EQ(pos.nodes, nodes_before) << "writing the log counts no nodes";
}

// With time standing still, iteration lines show 00:00, which the regular expression below relies
// on. The searches end by depth, not by time.
int64_t frozen_clock() { return 0; }

std::string read_file(const std::string& name) {
  std::ifstream in(name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SearchLogFile : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    set_clock_source(&frozen_clock);
    // One file per test: CTest runs the tests of this fixture side by side.
    file_ = ::testing::TempDir() + "halcyra_search_log_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    // The log appends, so a file left by an interrupted run would mix with this one's records.
    std::remove(file_.c_str());
    option(OPTION_SEARCH_LOG_FILENAME).assign(file_);
  }
  void TearDown() override {
    std::remove(file_.c_str());
    SearchTest::TearDown();
  }
  std::string file_;
};

constexpr const char* MIDDLE_GAME =
    "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16";

TEST_F(SearchLogFile, TwoSearchesAppendHeaderLinesAndSummaryInOrder) {
  // The temporary stream closes at the end of this statement, so the line is on disk before the
  // search opens the file.
  std::ofstream(file_) << "earlier content\n";
  option(OPTION_USE_SEARCH_LOG).assign("true");
  search(MIDDLE_GAME, "", depth_limit(5));
  search(MIDDLE_GAME, "", depth_limit(3));

  // Must match the whole line: a signed score with two decimals, zero time and an unabbreviated
  // node count. A mate score would not match.
  const std::regex iteration(" [1-5] +[-+][0-9]+\\.[0-9]{2}   00:00 +[0-9]+  .*");
  std::istringstream lines(read_file(file_));
  std::vector<std::string> kinds;
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 is a prefix test. Lines of no listed kind are skipped, and
    // "Nodes/second: " does not count as a second summary because the prefix includes the colon.
    if (line.rfind("Searching: ", 0) == 0)
      kinds.push_back("header");
    else if (std::regex_match(line, iteration))
      kinds.push_back(line.substr(0, 2));
    else if (line.rfind("Nodes: ", 0) == 0)
      kinds.push_back("summary");
  }
  const std::vector<std::string> expected = {"header",  " 1",     " 2", " 3", " 4", " 5",
                                             "summary", "header", " 1", " 2", " 3", "summary"};
  EXPECT_EQ(kinds, expected);
  // The old line survives, followed by the blank line that opens each header.
  EXPECT_EQ(read_file(file_).rfind("earlier content\n\nSearching: ", 0), 0u);
}

TEST_F(SearchLogFile, OffTouchesNoFileAndAnUnwritableNameChangesNothingElse) {
  option(OPTION_USE_SEARCH_LOG).assign("false");
  const auto quiet = search(MIDDLE_GAME, "", depth_limit(6));
  EXPECT_FALSE(std::ifstream(file_).good()) << "no file with the log off";

  // Entries left by the previous search could alter the next one, so each compared search starts
  // from a cleared table.
  clear_table();
  option(OPTION_USE_SEARCH_LOG).assign("true");
  option(OPTION_SEARCH_LOG_FILENAME).assign(::testing::TempDir() + "no/such/directory/log.txt");
  const auto unwritable = search(MIDDLE_GAME, "", depth_limit(6));
  EXPECT_EQ(unwritable, quiet);

  // The name is read when the search starts: a later change is for the next search.
  clear_table();
  option(OPTION_SEARCH_LOG_FILENAME).assign(file_);
  const auto logged = search(MIDDLE_GAME, "", depth_limit(6));
  EXPECT_EQ(logged, quiet);
  // Logging is still switched on, so a failed open in one search does not stop the next from
  // writing.
  EXPECT_NE(read_file(file_).find("Best move: "), std::string::npos);
}

}  // namespace
