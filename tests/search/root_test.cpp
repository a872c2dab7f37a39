// Root of the search: score text, the aspiration window, the weakened move choice, the
// "info" lines, MultiPV, "Skill Level" and "searchmoves".
#include "search/root.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "search/search_fixture.h"

namespace {

TEST(ScoreText, CentipawnsMatesAndBounds) {
  struct Row {
    Value v, alpha, beta;
    const char* text;
  };
  // A pawn is 198 units, so 50 gives 5000 / 198 = 25, cut toward zero. Mate distances turn from
  // plies into moves, rounded up: 3 plies are mate 2, 5 are mate 3. A value equal to alpha or beta
  // already counts as a bound.
  const Row rows[] = {
      {198, -VALUE_INFINITE, VALUE_INFINITE, "cp 100"},
      {-99, -VALUE_INFINITE, VALUE_INFINITE, "cp -50"},
      {0, -VALUE_INFINITE, VALUE_INFINITE, "cp 0"},
      {VALUE_MATE_BOUND - 1, -VALUE_INFINITE, VALUE_INFINITE, "cp 15100"},
      {VALUE_MATE - 1, -VALUE_INFINITE, VALUE_INFINITE, "mate 1"},
      {VALUE_MATE - 3, -VALUE_INFINITE, VALUE_INFINITE, "mate 2"},
      {-(VALUE_MATE - 2), -VALUE_INFINITE, VALUE_INFINITE, "mate -1"},
      {-VALUE_MATE, -VALUE_INFINITE, VALUE_INFINITE, "mate 0"},
      {50, -10, 50, "cp 25 lowerbound"},
      {-10, -10, 50, "cp -5 upperbound"},
      {VALUE_MATE - 5, 0, 100, "mate 3 lowerbound"},
  };
  for (const Row& row : rows) EXPECT_EQ(score_text(row.v, row.alpha, row.beta), row.text);
}

TEST(AspirationWindow, WidensBySixteenThenByHalfAgainEachTime) {
  // The window opens 16 on either side of the given value: 100 - 16 and 100 + 16.
  AspirationWindow w = AspirationWindow::around(100);
  EXPECT_EQ(w.alpha, 84);
  EXPECT_EQ(w.beta, 116);
  // Fail highs raise beta by 16, 24, 36, 54.
  const Value betas[] = {132, 156, 192, 246};
  for (Value beta : betas) {
    // Beta moves on from its own last value, not from the score that failed: 116 + 16 is 132,
    // although the score passed in was 121.
    w.widen(w.beta + 5);
    EXPECT_EQ(w.beta, beta);
    EXPECT_EQ(w.alpha, 84);
  }
  // Fail lows do the same for alpha, from the step reached so far.
  w = AspirationWindow::around(-40);
  // This is a new window, so the steps begin at 16 again: alpha goes from -56 to -72, then by 24
  // to -96 and by 36 to -132.
  const Value alphas[] = {-72, -96, -132};
  for (Value alpha : alphas) {
    w.widen(w.alpha - 1);
    EXPECT_EQ(w.alpha, alpha);
    EXPECT_EQ(w.beta, -24);
  }
  // Never beyond the infinite window.
  w = AspirationWindow::around(VALUE_INFINITE - 20);
  // Beta starts 4 below infinity, so the first step of 16 would already overshoot and must be cut.
  // Passing beta itself shows that a score equal to it counts as a fail high.
  for (int i = 0; i < 4; ++i) w.widen(w.beta);
  EXPECT_EQ(w.beta, VALUE_INFINITE);
}

// Candidate lists for the weakened choice, searched with four lines.
class WeakerMove : public ::testing::Test {
 protected:
  // Root is global and the tests overwrite its skill fields, so it is saved here and put back
  // afterwards; the candidate list is simply emptied.
  void SetUp() override { saved_ = Root; }
  void TearDown() override {
    Root = saved_;
    RootCandidates.clear();
  }

  static void set_candidates(const std::vector<Value>& scores, int level) {
    RootCandidates.clear();
    for (size_t i = 0; i < scores.size(); ++i) {
      // The moves a2a3, b2b3 and so on are mere labels, not checked against a position. They must
      // differ, since choices() finds the index of a chosen candidate by its move.
      RootCandidates.add(encode_move(SQ_A2 + int(i), SQ_A3 + int(i)));
      RootCandidates.list[i].score = scores[i];
    }
    Root.skill_level = level;
    Root.skill_limited = true;
    // Stays at four even when a row has fewer scores, so the two-move root also checks that the
    // choice stops at the end of the list.
    Root.line_count = 4;
  }

  // How often each candidate index is chosen over many draws.
  static std::map<int, int> choices(int draws) {
    RandomGenerator rng;
    std::map<int, int> chosen;
    for (int i = 0; i < draws; ++i) {
      const Move m = pick_weaker_move(rng);
      // NO_MOVE equals no candidate's move and is not counted, so a root where nothing can be
      // chosen yields an empty map, the empty set of its row.
      for (int c = 0; c < RootCandidates.count; ++c)
        if (RootCandidates.list[c].pv[0] == m) ++chosen[c];
    }
    return chosen;
  }

 private:
  RootState saved_;
};

TEST_F(WeakerMove, ChoosesAmongCloseLinesOnlyAndNeverBeyondAGap) {
  struct Row {
    const char* name;
    std::vector<Value> scores;
    int level;
    std::set<int> possible;
  };
  // The sets are exact: over 400 draws each listed index must turn up at least once and no other
  // may. In the two-line rows the drop of 400 from -100 to -500 is what shuts out the third and
  // fourth lines.
  const Row rows[] = {
      {"equal scores keep the first", {100, 100, 100, 100}, 0, {0}},
      {"a line far below the best is never chosen, nor those after it",
       {50, -400, -400, -400},
       0,
       {0}},
      {"unsearched lines after a stopped search",
       {200, -VALUE_INFINITE, -VALUE_INFINITE, -VALUE_INFINITE},
       0,
       {0}},
      {"nothing searched at all: no move is chosen and the best one stays",
       {-VALUE_INFINITE, -VALUE_INFINITE, -VALUE_INFINITE, -VALUE_INFINITE},
       0,
       {}},
      {"two close lines both get played at the lowest level", {0, -100, -500, -500}, 0, {0, 1}},
      {"and at the highest weakened level", {0, -100, -500, -500}, 19, {0, 1}},
      {"a two-move root", {10, 5}, 10, {0, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    set_candidates(row.scores, row.level);
    std::set<int> seen;
    for (const auto& [index, count] : choices(400)) seen.insert(index);
    EXPECT_EQ(seen, row.possible);
  }
  // With no candidates there is nothing to pick, although Root still asks for four lines.
  RootCandidates.clear();
  RandomGenerator rng;
  EXPECT_EQ(pick_weaker_move(rng), NO_MOVE);
}

int64_t racing_clock() {
  // The time is static, so it runs on across calls: eight readings make two seconds.
  static int64_t now = 0;
  return now += 250;  // every reading is a quarter second later
}

TEST_F(SearchTest, InfoLinesHaveTheirFieldsInOrder) {
  // A fast clock puts the search past two seconds at once: every root search then prints
  // its lines, bounds included, and each root move its "currmove" line.
  set_clock_source(&racing_clock);
  const std::regex info(
      "info depth [0-9]+ seldepth [0-9]+ score (cp -?[0-9]+|mate -?[0-9]+)( lowerbound| "
      "upperbound)? nodes [0-9]+ nps [0-9]+ time [0-9]+ multipv 1 pv( "
      "[a-h][1-8][a-h][1-8][nbrq]?)+");
  const std::regex currmove(
      "info depth [0-9]+ currmove [a-h][1-8][a-h][1-8][nbrq]? currmovenumber [0-9]+");
  const std::regex bestmove(
      "bestmove [a-h][1-8][a-h][1-8][nbrq]?( ponder [a-h][1-8][a-h][1-8][nbrq]?)?");
  const auto lines = search("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "", depth_limit(7));
  int info_lines = 0, currmove_lines = 0;
  // The last line is the "bestmove" line and has its own check below. Writing i + 1 < size also
  // avoids the wrap-around of size - 1 on an empty list.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (std::regex_match(lines[i], currmove)) {
      ++currmove_lines;
      continue;
    }
    ASSERT_TRUE(std::regex_match(lines[i], info)) << lines[i];
    ++info_lines;
    // nps is nodes per second of the time shown.
    std::smatch m;
    const std::regex numbers("nodes ([0-9]+) nps ([0-9]+) time ([0-9]+)");
    ASSERT_TRUE(std::regex_search(lines[i], m, numbers));
    const uint64_t nodes = std::stoull(m[1]), nps = std::stoull(m[2]), t = std::stoull(m[3]);
    // Integer division as in the output: 1000 nodes in 250 ms must print 4000, and a time of 0
    // must print 0 rather than divide by it.
    EXPECT_EQ(nps, t > 0 ? nodes * 1000 / t : 0);
  }
  EXPECT_TRUE(std::regex_match(lines.back(), bestmove)) << lines.back();
  EXPECT_GE(info_lines, 7);
  EXPECT_GT(currmove_lines, 40);  // every root move of the later iterations
}

// For every depth, the "multipv" numbers of its lines.
std::map<int, std::set<int>> lines_per_depth(const std::vector<std::string>& lines) {
  // A set, because a depth can print the same line number more than once, for instance first with
  // a bound and then with the exact score.
  std::map<int, std::set<int>> result;
  const std::regex pattern("info depth ([0-9]+) .* multipv ([0-9]+) pv .*");
  std::smatch m;
  for (const std::string& line : lines)
    if (std::regex_match(line, m, pattern)) result[std::stoi(m[1])].insert(std::stoi(m[2]));
  return result;
}

TEST_F(SearchTest, MultiPvPrintsItsLinesForEveryDepth) {
  struct Row {
    const char* fen;
    std::set<int> lines;
  };
  const Row rows[] = {
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", {1, 2, 3}},
      {"7k/8/8/8/8/8/8/K6R b - - 0 1", {1, 2}},  // only two legal moves
  };
  option(OPTION_MULTI_PV).assign("3");
  for (const Row& row : rows) {
    const auto lines = search(row.fen, "", depth_limit(6));
    const auto per_depth = lines_per_depth(lines);
    ASSERT_EQ(per_depth.size(), 6u) << row.fen;
    // Three lines are asked for, but a root with two legal moves can only fill two, so its set
    // ends at 2.
    for (const auto& [depth, numbers] : per_depth) EXPECT_EQ(numbers, row.lines) << depth;

    // The last lines are the final ranking: distinct moves, scores not increasing.
    std::set<std::string> first_moves;
    // Steps back over the "bestmove" line and one line per rank: with 10 lines and 3 ranks, k runs
    // from 6 to 8. The four characters after " pv " are the from and to squares, and a repeated
    // move would make the set smaller.
    for (size_t k = lines.size() - 1 - row.lines.size(); k + 1 < lines.size(); ++k)
      first_moves.insert(lines[k].substr(lines[k].find(" pv ") + 4, 4));
    EXPECT_EQ(first_moves.size(), row.lines.size()) << row.fen;
  }
}

TEST_F(SearchTest, SkillLevelSearchesFourLinesAndPlaysOneOfThem) {
  option(OPTION_SKILL_LEVEL).assign("3");
  const auto lines =
      search("r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16", "", depth_limit(6));
  for (const std::string& line : lines)
    if (line.rfind("info depth", 0) == 0) {
      // Four lines are searched internally, but only the first may be printed.
      EXPECT_NE(line.find(" multipv 1 "), std::string::npos) << line;
    }
  EXPECT_EQ(Root.line_count, 4);
  std::set<std::string> searched;
  // The move played need not be the best one, so it is looked up among the first four candidates,
  // which must also be four different moves.
  for (int i = 0; i < 4; ++i) searched.insert(uci_move_text(RootCandidates.list[i].pv[0], false));
  EXPECT_EQ(searched.size(), 4u);
  EXPECT_TRUE(searched.count(best_move(lines))) << best_move(lines);
}

TEST_F(SearchTest, SearchMovesRestrictTheRoot) {
  struct Row {
    std::vector<const char*> moves;
    std::set<std::string> allowed;  // empty: any legal move
  };
  const Row rows[] = {
      {{"e2e4", "d2d4"}, {"e2e4", "d2d4"}},
      {{"a2a3"}, {"a2a3"}},
      {{"h7h5", "a2a4"}, {"a2a4"}},  // a word that is no legal move is left out
      {{"e7e5"}, {}},                // no legal move among them: the whole root
  };
  for (const Row& row : rows) {
    Position pos;
    set_up(pos, "startpos");
    SearchMoves moves;
    // The position serves only to turn the words into moves; the search below sets up its own.
    for (const char* word : row.moves) moves.insert(parse_uci_move(pos, word));
    const auto lines = search("startpos", "", depth_limit(5), moves);
    const std::string best = best_move(lines);
    EXPECT_FALSE(best.empty());
    // With no usable word the restriction falls away, and all 20 legal moves of the starting
    // position must be candidates.
    if (row.allowed.empty()) {
      EXPECT_EQ(RootCandidates.count, 20);
      continue;
    }
    EXPECT_TRUE(row.allowed.count(best)) << best;
    EXPECT_EQ(RootCandidates.count, int(row.allowed.size()));
    for (const std::string& line : lines) {
      const size_t at = line.find(" pv ");
      if (at != std::string::npos) {
        // Each printed variation must begin with an allowed move, not just the final one; lines
        // without a variation are passed over.
        EXPECT_TRUE(row.allowed.count(line.substr(at + 4, 4))) << line;
      }
    }
  }
}

}  // namespace
