// Endgame tables: what "SyzygyPath" does with good and bad folders, the probes against the
// reference prober's verdicts, and searches that use the tables.
#include "tablebase/tablebase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/engine_process.h"
#include "core/options.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "position/position.h"
#include "search/search_fixture.h"

namespace fs = std::filesystem;

namespace {

#ifdef HALCYRA_SYZYGY

const char* const TABLE_FILES[] = {"KQvK.rtbw", "KQvK.rtbz", "KRvK.rtbw",  "KRvK.rtbz",
                                   "KPvK.rtbw", "KPvK.rtbz", "KNNvK.rtbw", "KNNvK.rtbz"};

// A scratch folder of this test's own with a copy of the test tables in "tables/".
class ScratchTables {
 public:
  ScratchTables() {
    static int serial = 0;
    root_ = fs::path(::testing::TempDir()) /
            ("halcyra_tables_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    fs::remove_all(root_);
    fs::create_directories(root_ / "tables");
    for (const char* name : TABLE_FILES)
      fs::copy_file(fs::path(HALCYRA_TEST_DATA) / "syzygy" / name, root_ / "tables" / name);
  }
  ~ScratchTables() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  std::string tables() const { return (root_ / "tables").string(); }
  // A new folder in the scratch area, empty.
  std::string folder(const std::string& name) const {
    fs::create_directories(root_ / name);
    return (root_ / name).string();
  }
  // A copy of a table file cut to its first bytes, or a file of the given text.
  void write_cut(const std::string& dir, const std::string& name, size_t bytes) const {
    std::ifstream in(root_ / "tables" / name, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    write_text(dir, name, data.substr(0, bytes));
  }
  static void write_text(const std::string& dir, const std::string& name, const std::string& t) {
    std::ofstream(fs::path(dir) / name, std::ios::binary) << t;
  }

 private:
  fs::path root_;
};

// The lines "SyzygyPath" set to path writes.
std::vector<std::string> set_path(const std::string& path) {
  std::ostringstream out;
  tablebase_path_changed(path, out);
  std::vector<std::string> lines;
  std::istringstream text(out.str());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

struct PathCase {
  const char* name;
  bool loaded_before;  // the whole set is in use when the new path comes
  std::function<std::string(const ScratchTables&)> path;
  const char* line;  // a part of the one line expected; "" for no line at all
  int largest_after;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class TablePath : public ::testing::TestWithParam<PathCase> {
 protected:
  void TearDown() override { set_path("<empty>"); }
};

TEST_P(TablePath, SaysWhatItFoundAndKeepsAUsableSet) {
  const PathCase& c = GetParam();
  const ScratchTables scratch;
  if (c.loaded_before) {
    ASSERT_EQ(set_path(scratch.tables()).size(), 1u);
  }
  const std::vector<std::string> lines = set_path(c.path(scratch));
  if (*c.line == '\0') {
    EXPECT_TRUE(lines.empty());
  } else {
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("info string ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
  }
  EXPECT_EQ(tablebase_largest(), c.largest_after);
  // Whatever is left in use answers probes (or there is nothing to probe).
  Position pos;
  pos.set_from_fen("4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", false);
  TableResult result = TABLE_DRAW;
  EXPECT_EQ(probe_win_draw_loss(pos, result), c.largest_after > 0);
  if (c.largest_after > 0) {
    EXPECT_EQ(result, TABLE_WIN);
  }
}

const std::string FOUND_ALL = "found 4 WDL and 4 DTZ tables of up to 4 pieces";

INSTANTIATE_TEST_SUITE_P(
    Cases, TablePath,
    ::testing::Values(
        PathCase{"whole_set", false, [](const ScratchTables& s) { return s.tables(); },
                 FOUND_ALL.c_str(), 4},
        PathCase{"blank_parts_and_an_empty_folder", false,
                 [](const ScratchTables& s) {
                   return "::" + s.tables() + "::" + s.folder("nothing") + ":";
                 },
                 FOUND_ALL.c_str(), 4},
        PathCase{"missing_folder_releases_the_old_set", true,
                 [](const ScratchTables& s) { return s.tables() + "/nowhere"; },
                 "1 named folder not found", 0},
        PathCase{"file_instead_of_folder", true,
                 [](const ScratchTables& s) { return s.tables() + "/KQvK.rtbw"; },
                 "1 named folder not found", 0},
        PathCase{"unrelated_files", false,
                 [](const ScratchTables& s) {
                   const std::string d = s.folder("unrelated");
                   ScratchTables::write_text(d, "notes.txt", "KQvK");
                   ScratchTables::write_text(d, "KQvK.rtbw.old", "old");
                   ScratchTables::write_text(d, "KvK.rtbw", "no such table");
                   return d;
                 },
                 "no tables found", 0},
        PathCase{"empty_table_file", true,
                 [](const ScratchTables& s) {
                   const std::string d = s.folder("empty");
                   ScratchTables::write_text(d, "KQvK.rtbw", "");
                   return d;
                 },
                 "KQvK.rtbw is no whole table file; path not loaded, the previous tables kept", 4},
        PathCase{"truncated_table_next_to_good_ones", true,
                 [](const ScratchTables& s) {
                   const std::string d = s.folder("cut");
                   fs::copy_file(fs::path(s.tables()) / "KQvK.rtbw", fs::path(d) / "KQvK.rtbw");
                   s.write_cut(d, "KPvK.rtbw", 3900);
                   return d;
                 },
                 "KPvK.rtbw is no whole table file", 4},
        PathCase{"table_of_the_right_length_without_its_mark", false,
                 [](const ScratchTables& s) {
                   const std::string d = s.folder("unmarked");
                   ScratchTables::write_text(d, "KRvK.rtbz", std::string(80, '\0'));
                   return d;
                 },
                 "KRvK.rtbz is no whole table file; path not loaded, no tables in use", 0},
        PathCase{"very_long_path", false,
                 [](const ScratchTables& s) {
                   std::string path;
                   for (int i = 0; i < 200; ++i)
                     path += s.tables() + "/" + std::string(60, 'x') + ":";
                   return path + s.tables();
                 },
                 "200 named folders not found", 4},
        PathCase{"empty_marker_releases", true, [](const ScratchTables&) { return "<empty>"; },
                 "Syzygy tables released", 0},
        PathCase{"empty_marker_with_nothing_loaded", false,
                 [](const ScratchTables&) { return "<empty>"; }, "", 0}));

// The reference prober's verdicts on a few positions: the result for the side to move, and
// the root moves that keep the best result.
struct ProbeCase {
  const char* fen;
  int result;              // TableResult at a fifty-move count of 0
  const char* best_moves;  // the moves of the best rank, as the reference lists them
  int best_rank;           // with the position's own fifty-move count
  int best_distance;       // the least distance to zeroing among them (wins) or the most
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.fen; }

class TableProbe : public ::testing::TestWithParam<ProbeCase> {
 protected:
  void SetUp() override { ASSERT_EQ(set_path(scratch_.tables()).size(), 1u); }
  void TearDown() override { set_path("<empty>"); }
  ScratchTables scratch_;
};

TEST_P(TableProbe, AgreesWithTheReferenceProber) {
  const ProbeCase& c = GetParam();
  Position pos;
  pos.set_from_fen(c.fen, false);
  TableResult result;
  ASSERT_TRUE(probe_win_draw_loss(pos, result));
  EXPECT_EQ(result, c.result);

  const LegalMoves legal(pos);
  std::vector<RootMoveRank> ranks;
  for (const ScoredMove& sm : legal) ranks.push_back({sm.move, -1, -1});
  ASSERT_TRUE(rank_root_moves(pos, ranks.data(), int(ranks.size()), true));
  int best = -1;
  for (const RootMoveRank& r : ranks) best = std::max(best, r.rank);
  EXPECT_EQ(best, c.best_rank);
  std::set<std::string> kept, expected;
  int distance = best >= ROOT_CURSED_WIN ? 1000 : 0;
  for (const RootMoveRank& r : ranks) {
    if (r.rank != best) continue;
    std::string san = san_move_text(pos, r.move);  // the reference writes no check marks
    san.erase(
        std::remove_if(san.begin(), san.end(), [](char ch) { return ch == '+' || ch == '#'; }),
        san.end());
    kept.insert(san);
    distance = best >= ROOT_CURSED_WIN ? std::min(distance, r.dtz) : std::max(distance, r.dtz);
  }
  std::istringstream words(c.best_moves);
  for (std::string w; words >> w;) expected.insert(w);
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(distance, c.best_distance);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, TableProbe,
    ::testing::Values(
        // KQvK: every move but the two that leave the queen en prise.
        ProbeCase{"8/8/8/4k3/8/8/8/KQ6 w - - 0 1", TABLE_WIN,
                  "Ka2 Kb2 Qc1 Qd1 Qe1 Qf1 Qg1 Qh1 Qa2 Qb2 Qc2 Qb3 Qd3 Qb4 Qb5 Qb6 Qg6 Qb7 Qh7 Qb8",
                  ROOT_WIN, 17},
        // A mate in one is a win in one ply.
        ProbeCase{"7k/8/6K1/8/8/8/8/1Q6 w - - 0 1", TABLE_WIN,
                  "Kf5 Kg5 Kh5 Kf6 Kh6 Qa1 Qc1 Qd1 Qe1 Qf1 Qg1 Qh1 Qb2 Qc2 Qd3 Qb4 Qe4 Qb5 Qf5 "
                  "Qb6 Qb7 Qb8",
                  ROOT_WIN, 1},
        ProbeCase{"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", TABLE_WIN, "Kd6 Kf6", ROOT_WIN, 3},
        ProbeCase{"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", TABLE_LOSS, "Kd8 Kf8", ROOT_LOSS, 4},
        ProbeCase{"8/8/8/8/8/4k3/4P3/4K3 w - - 0 1", TABLE_DRAW, "Kd1 Kf1", ROOT_DRAW, 0},
        ProbeCase{"8/8/8/8/8/2k5/8/R3K3 b - - 0 1", TABLE_LOSS, "Kb2 Kc2 Kb3 Kd3 Kb4 Kc4 Kd4",
                  ROOT_LOSS, 28},
        // KRvK with 80 plies gone: 21 more before the mate is too many, the win is cursed.
        ProbeCase{"8/8/8/8/8/2k5/8/R3K3 w - - 80 41", TABLE_WIN,
                  "Kd1 Kf1 Ke2 Kf2 Rb1 Rc1 Rd1 Ra2 Ra3 Ra4 Ra5 Ra6 Ra7 Ra8", ROOT_CURSED_WIN, 21},
        ProbeCase{"8/8/8/8/8/6k1/8/1NN1K3 w - - 0 1", TABLE_DRAW,
                  "Kd1 Kf1 Kd2 Ke2 Nd2 Na3 Nc3 Na2 Ne2 Nb3 Nd3", ROOT_DRAW, 0}));

TEST_F(TableProbe, LeavesCheckmateCastlingAndLargerPositionsToTheSearch) {
  Position pos;
  for (const char* fen : {"1Q5k/8/6K1/8/8/8/8/8 b - - 0 1", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1",
                          "4k3/8/4K3/4P3/8/8/8/5R1R w - - 0 1"}) {
    pos.set_from_fen(fen, false);
    TableResult result;
    EXPECT_FALSE(probe_win_draw_loss(pos, result)) << fen;
    RootMoveRank rank{NO_MOVE, -1, -1};
    EXPECT_FALSE(rank_root_moves(pos, &rank, 1, true)) << fen;
  }
}

// Whole searches with the tables in use.
class TableSearch : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    for (const char* name :
         {OPTION_SYZYGY_50_MOVE_RULE, OPTION_SYZYGY_PROBE_LIMIT, OPTION_SYZYGY_PROBE_DEPTH})
      saved_options_.push_back(option_text(name));
    ASSERT_EQ(set_path(scratch_.tables()).size(), 1u);
  }
  void TearDown() override {
    option(OPTION_SYZYGY_50_MOVE_RULE).assign(saved_options_[0]);
    option(OPTION_SYZYGY_PROBE_LIMIT).assign(saved_options_[1]);
    option(OPTION_SYZYGY_PROBE_DEPTH).assign(saved_options_[2]);
    set_path("<empty>");
    SearchTest::TearDown();
  }
  ScratchTables scratch_;
  std::vector<std::string> saved_options_;
};

struct TableSearchCase {
  const char* fen;
  const char* fifty_move_rule;
  int depth;
  const char* moves;  // the allowed best moves
  const char* score;
};

void PrintTo(const TableSearchCase& c, std::ostream* os) {
  *os << c.fen << " fifty-move rule " << c.fifty_move_rule;
}

class TableSearchRoot : public TableSearch,
                        public ::testing::WithParamInterface<TableSearchCase> {};

TEST_P(TableSearchRoot, PlaysAMoveOfTheBestResultAndShowsItsScore) {
  const TableSearchCase& c = GetParam();
  option(OPTION_SYZYGY_50_MOVE_RULE).assign(c.fifty_move_rule);
  const std::vector<std::string> lines = search(c.fen, "", depth_limit(c.depth));
  const std::string best = best_move(lines);
  EXPECT_NE((std::string(" ") + c.moves + " ").find(" " + best + " "), std::string::npos) << best;
  EXPECT_EQ(last_field(lines, "score"), c.score);
  EXPECT_NE(last_field(lines, "tbhits"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Positions, TableSearchRoot,
    ::testing::Values(
        TableSearchCase{"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", "true", 8, "e6d6 e6f6", "cp 15050"},
        TableSearchCase{"8/8/8/8/8/4k3/4P3/4K3 w - - 0 1", "true", 8, "e1d1 e1f1", "cp 0"},
        TableSearchCase{"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", "true", 6, "e8d8 e8f8", "cp -15050"},
        // A mate the search sees ranks above the tables' win.
        TableSearchCase{"7k/8/6K1/8/8/8/8/1Q6 w - - 0 1", "true", 4, "b1b8", "mate 1"},
        // The cursed win: a draw when the fifty-move rule counts, a win when it does not.
        TableSearchCase{"8/8/8/8/8/2k5/8/R3K3 w - - 80 41", "true", 6,
                        "e1d1 e1f1 e1e2 e1f2 a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8",
                        "cp 0"},
        // As a win it keeps only the one move that mates soonest: 21 plies.
        TableSearchCase{"8/8/8/8/8/2k5/8/R3K3 w - - 80 41", "false", 6, "a1a4", "cp 15050"},
        // A win is played by the moves of the least distance to zeroing (17 plies of 22).
        TableSearchCase{"8/8/8/4k3/8/8/8/KQ6 w - - 0 1", "true", 8, "a1b2 b1f1 b1b6 b1g6",
                        "cp 15050"}));

// Queen against queen, which has no table here, one capture from KQvK: the search probes
// after the captures, not where too little depth is left, and not at all with
// "SyzygyProbeLimit" 0.
TEST_F(TableSearch, ProbesAfterCapturesUpToTheProbeLimitAndFromTheProbeDepth) {
  const std::string fen = "4k3/8/8/3q4/8/3Q4/8/4K3 w - - 0 1";
  EXPECT_GT(std::stoull(last_field(search(fen, "", depth_limit(6)), "tbhits")), 0u);
  option(OPTION_SYZYGY_PROBE_DEPTH).assign("6");
  EXPECT_EQ(last_field(search(fen, "", depth_limit(6)), "tbhits"), "0");
  EXPECT_GT(std::stoull(last_field(search(fen, "", depth_limit(8)), "tbhits")), 0u);
  option(OPTION_SYZYGY_PROBE_DEPTH).assign("1");
  option(OPTION_SYZYGY_PROBE_LIMIT).assign("0");
  EXPECT_EQ(last_field(search(fen, "", depth_limit(6)), "tbhits"), "0");
}

// "SyzygyPath" set during a search waits for its end: its line comes after "bestmove".
TEST(ThreadedTablePath, ChangedDuringASearchOpensWhenItEnds) {
  const ScratchTables scratch;
  EngineProcess engine;
  std::string line;
  ASSERT_TRUE(engine.read_line(line, 10000));  // identification
  engine.write("position fen 4k3/8/4K3/4P3/8/8/8/8 w - - 0 1\ngo infinite\n");
  engine.write("setoption name SyzygyPath value " + scratch.tables() + "\nisready\n");
  std::vector<std::string> lines;
  while (engine.read_line(line, 10000) && line != "readyok") lines.push_back(line);
  for (const std::string& l : lines) EXPECT_EQ(l.find("info string"), std::string::npos) << l;
  engine.write("stop\n");
  bool answered = false;
  while (engine.read_line(line, 10000) && line.find("info string") == std::string::npos)
    answered |= line.rfind("bestmove", 0) == 0;
  EXPECT_TRUE(answered);
  EXPECT_NE(line.find(FOUND_ALL), std::string::npos) << line;
  engine.write("go depth 4\n");
  std::string last_info;
  while (engine.read_line(line, 10000) && line.rfind("bestmove", 0) != 0) last_info = line;
  EXPECT_NE(last_info.find(" score cp 15050 "), std::string::npos) << last_info;
  EXPECT_EQ(engine.finish("quit\n", 10000).exit_code, 0);
}

TEST(TableOptions, AreDeclaredWithTheirDefaults) {
  EXPECT_EQ(option_text(OPTION_SYZYGY_PATH), "<empty>");
  EXPECT_EQ(option_value(OPTION_SYZYGY_PROBE_DEPTH), 1);
  EXPECT_EQ(option_value(OPTION_SYZYGY_50_MOVE_RULE), 1);
  EXPECT_EQ(option_value(OPTION_SYZYGY_PROBE_LIMIT), 7);
  // An empty value cannot be set: the old path stays.
  EXPECT_FALSE(option(OPTION_SYZYGY_PATH).assign(""));
}

#else

TEST(TableOptions, AreNotDeclaredWithoutTheLibrary) {
  EXPECT_FALSE(tablebases_supported());
  EXPECT_EQ(Options.count(OPTION_SYZYGY_PATH), 0u);
  EXPECT_EQ(tablebase_largest(), 0);
}

#endif

}  // namespace
