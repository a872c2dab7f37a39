// Command loop, in process: reading the words of "go", and the state chain that a long
// "position" move list leaves behind for repetition detection.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/options.h"
#include "eval/eval_tables.h"
#include "movegen/notation.h"
#include "position/position.h"
#include "uci/uci_loop.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const BLACK_TO_MOVE_FEN = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";

struct GoCase {
  const char* name;
  const char* fen;
  const char* words;
  SearchLimits expected;  // time, inc, movestogo, movetime, depth, nodes, infinite, ponder
};

void PrintTo(const GoCase& c, std::ostream* os) { *os << c.name << ": go " << c.words; }

class GoWords : public ::testing::TestWithParam<GoCase> {};

TEST_P(GoWords, FillTheLimits) {
  const GoCase& c = GetParam();
  Position pos;
  pos.set_from_fen(c.fen, false);
  std::istringstream words(c.words);
  SearchLimits limits;
  SearchMoves moves;
  parse_go(pos, words, limits, moves);
  const SearchLimits& e = c.expected;
  EXPECT_EQ(limits.time, e.time);
  EXPECT_EQ(limits.inc, e.inc);
  EXPECT_EQ(limits.movestogo, e.movestogo);
  EXPECT_EQ(limits.movetime, e.movetime);
  EXPECT_EQ(limits.depth, e.depth);
  EXPECT_EQ(limits.nodes, e.nodes);
  EXPECT_EQ(limits.infinite, e.infinite);
  EXPECT_EQ(limits.ponder, e.ponder);
  EXPECT_TRUE(moves.empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, GoWords,
    ::testing::Values(
        GoCase{"white_clock", START_FEN, "wtime 1000 btime 2000 winc 10 binc 20 movestogo 30",
               {1000, 10, 30, 0, 0, 0, 0, 0}},
        GoCase{"black_clock", BLACK_TO_MOVE_FEN, "wtime 1000 btime 2000 winc 10 binc 20",
               {2000, 20, 0, 0, 0, 0, 0, 0}},
        GoCase{"fixed_limits", START_FEN, "depth 5 nodes 100000 movetime 300",
               {0, 0, 0, 300, 5, 100000, 0, 0}},
        GoCase{"flags", START_FEN, "infinite ponder", {0, 0, 0, 0, 0, 0, 1, 1}},
        GoCase{"unknown_words_skipped", START_FEN, "foo depth 3 bar infinite",
               {0, 0, 0, 0, 3, 0, 1, 0}},
        GoCase{"non_number_is_not_given", START_FEN, "depth 7 nodes x movetime 100 infinite",
               {0, 0, 0, 100, 7, 0, 1, 0}},
        GoCase{"trailing_letters_are_no_number", START_FEN, "depth 5x infinite",
               {0, 0, 0, 0, 0, 0, 1, 0}},
        GoCase{"over_32_bits_is_not_given", START_FEN, "infinite depth 2147483648 movetime 100",
               {0, 0, 0, 100, 0, 0, 1, 0}},
        GoCase{"missing_number_before_a_keyword", START_FEN, "wtime btime 700 winc binc 5",
               {0, 0, 0, 0, 0, 0, 1, 0}},
        GoCase{"missing_number_before_the_own_clock", BLACK_TO_MOVE_FEN, "wtime btime 700 binc 5",
               {700, 5, 0, 0, 0, 0, 0, 0}},
        GoCase{"extremes_fit", START_FEN, "movetime 2147483647 depth -2147483648 nodes +7",
               {0, 0, 0, 2147483647, 1, 7, 0, 0}},
        GoCase{"depth_above_the_limit", START_FEN, "depth 101", {0, 0, 0, 0, 100, 0, 0, 0}},
        GoCase{"depth_zero_is_one_ply", START_FEN, "depth 0", {0, 0, 0, 0, 1, 0, 0, 0}},
        GoCase{"negative_clock_is_empty", START_FEN, "wtime -50 winc -3 movestogo -2",
               {0, 0, 0, 0, 0, 0, 0, 0}},
        GoCase{"negative_fixed_limits_are_the_least", START_FEN, "movetime -5 nodes -9",
               {0, 0, 0, 1, 0, 1, 0, 0}},
        GoCase{"zero_clock_is_a_clock", START_FEN, "wtime 0", {0, 0, 0, 0, 0, 0, 0, 0}},
        GoCase{"bare_go_is_infinite", START_FEN, "", {0, 0, 0, 0, 0, 0, 1, 0}},
        GoCase{"only_the_opponents_clock", START_FEN, "btime 5000 binc 50",
               {0, 0, 0, 0, 0, 0, 1, 0}},
        GoCase{"missing_number", START_FEN, "ponder depth", {0, 0, 0, 0, 0, 0, 1, 1}}));
// clang-format on

TEST(GoWords, SearchMovesTakeTheRestOfTheLine) {
  Position pos;
  pos.set_from_fen(START_FEN, false);
  std::istringstream words("depth 2 searchmoves e2e4 zz g1f3 depth 9");
  SearchLimits limits;
  SearchMoves moves;
  parse_go(pos, words, limits, moves);
  EXPECT_EQ(limits.depth, 2);
  // A word that is no legal move stands as NO_MOVE, which matches no root move.
  EXPECT_EQ(moves, (SearchMoves{NO_MOVE, encode_move(SQ_E2, SQ_E4), encode_move(SQ_G1, SQ_F3)}));

  std::istringstream only_junk("searchmoves e2e5 E2E4");
  SearchMoves junk;
  parse_go(pos, only_junk, limits, junk);
  EXPECT_EQ(junk, SearchMoves{NO_MOVE});
}

// The knight shuffle returns to the start position every four plies; long enough a list
// to wrap any fixed ring of set-up states twice.
TEST(CommandLoop, LongMoveListKeepsEveryStateReachable) {
  const char* const shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  constexpr int PLIES = 4 * 60;
  std::string line = "position startpos moves";
  for (int i = 0; i < PLIES; ++i) line += std::string(" ") + shuffle[i % 4];
  line += " e2e4";

  std::ostringstream out;
  CommandLoop loop(out);
  ASSERT_TRUE(loop.execute(line));
  EXPECT_EQ(out.str(), "");

  // The keys of the four positions of the cycle, played on a position of our own.
  Position replay;
  replay.set_from_fen(START_FEN, false);
  PositionState states[4];
  std::vector<Key> cycle_keys{replay.key()};
  for (int i = 0; i < 3; ++i) {
    replay.make_move(parse_uci_move(replay, shuffle[i]), states[i]);
    cycle_keys.push_back(replay.key());
  }

  const Position& pos = loop.position;
  EXPECT_EQ(pos.rule50(), 0);
  const PositionState* s = pos.state->previous;  // the state before e2e4
  int ply = PLIES;
  for (; ply > 0 && s != &pos.root_state; --ply, s = s->previous) {
    ASSERT_EQ(s->key, cycle_keys[ply % 4]) << "ply " << ply;
    ASSERT_EQ(s->halfmove_clock, ply) << "ply " << ply;
  }
  EXPECT_EQ(ply, 0);
  EXPECT_EQ(s, &pos.root_state);
  EXPECT_EQ(s->key, cycle_keys[0]);
}

// "isready" after "setoption name Threads" makes the helpers' evaluation tables, which the
// first search would otherwise make on its clock.
TEST(Isready, MakesTheTablesOfTheHelpersThatThreadsAsksFor) {
  constexpr int THREADS = 5;
  const std::string saved = option_text(OPTION_THREADS);
  std::ostringstream out;
  CommandLoop loop(out);
  loop.execute("setoption name Threads value " + std::to_string(THREADS));
  loop.execute("isready");
  EXPECT_EQ(out.str(), "readyok\n");
  for (int i = 1; i < THREADS; ++i) {
    EXPECT_TRUE(ThreadEvalTables[i].pawn_hash.allocated()) << i;
    EXPECT_TRUE(ThreadEvalTables[i].material_hash.allocated()) << i;
  }
  option(OPTION_THREADS).assign(saved);
}

}  // namespace
