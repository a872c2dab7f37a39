// UCI sessions through the real executable: each row pipes a session into the engine,
// closes its input without "quit", and compares everything it wrote, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/engine_process.h"
#include "core/options.h"
#include "position/position.h"

namespace {

const std::string START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// HALCYRA_VERSION must be a string literal, because it is joined with its neighbours at compile
// time. The line break belongs to the text, so a test that reads line by line adds "\n" before it
// compares.
const std::string ID_LINE = "Halcyra " HALCYRA_VERSION " by Quorvath\n";
constexpr int TIMEOUT_MS = 120000;
constexpr size_t ONE_MEGABYTE = 1 << 20;

// The order of the options is part of the expectation, since the reply is compared as one text.
// The adjacent literals join into one string, which loses the Syzygy lines in builds without
// HALCYRA_SYZYGY.
const char* const UCI_REPLY = R"(id name Halcyra {VERSION}
id author Quorvath

option name Use Search Log type check default false
option name Search Log Filename type string default SearchLog.txt
option name Book File type string default book.bin
option name Best Book Move type check default false
option name Mobility (Middle Game) type spin default 100 min 0 max 200
option name Mobility (Endgame) type spin default 100 min 0 max 200
option name Passed Pawns (Middle Game) type spin default 100 min 0 max 200
option name Passed Pawns (Endgame) type spin default 100 min 0 max 200
option name Space type spin default 100 min 0 max 200
option name Aggressiveness type spin default 100 min 0 max 200
option name Cowardice type spin default 100 min 0 max 200
option name Min Split Depth type spin default 4 min 4 max 7
option name Max Threads per Split Point type spin default 8 min 4 max 8
option name Threads type spin default {THREADS} min 1 max 32
option name Use Sleeping Threads type check default false
option name Hash type spin default 32 min 4 max 8192
option name Clear Hash type button
option name Ponder type check default true
option name OwnBook type check default true
option name MultiPV type spin default 1 min 1 max 500
option name Skill Level type spin default 20 min 0 max 20
option name Emergency Move Horizon type spin default 40 min 0 max 50
option name Emergency Base Time type spin default 200 min 0 max 30000
option name Emergency Move Time type spin default 70 min 0 max 5000
option name Minimum Thinking Time type spin default 20 min 0 max 5000
option name UCI_Chess960 type check default false
option name UCI_AnalyseMode type check default false
)"
#ifdef HALCYRA_SYZYGY
                              R"(option name SyzygyPath type string default <empty>
option name SyzygyProbeDepth type spin default 1 min 1 max 100
option name Syzygy50MoveRule type check default true
option name SyzygyProbeLimit type spin default 7 min 0 max 7
)"
#endif
                              R"(uciok
)";

// The literal opens with a line break, so the reply to "d" has to begin with an empty line. The
// drawing is written out here, whereas "{D:...}" takes it from the linked print_board, so this
// text is what fixes the layout.
const char* const START_BOARD = R"(
+---+---+---+---+---+---+---+---+
|=r=|=n=|=b=|=q=|=k=|=b=|=n=|=r=|
+---+---+---+---+---+---+---+---+
|=p=|=p=|=p=|=p=|=p=|=p=|=p=|=p=|
+---+---+---+---+---+---+---+---+
|   | . |   | . |   | . |   | . |
+---+---+---+---+---+---+---+---+
| . |   | . |   | . |   | . |   |
+---+---+---+---+---+---+---+---+
|   | . |   | . |   | . |   | . |
+---+---+---+---+---+---+---+---+
| . |   | . |   | . |   | . |   |
+---+---+---+---+---+---+---+---+
| P | P | P | P | P | P | P | P |
+---+---+---+---+---+---+---+---+
| R | N | B | Q | K | B | N | R |
+---+---+---+---+---+---+---+---+
Fen is: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1
Key is: {KEY:startpos}
)";

const char* const PERFT_TIMES = "\nTime (ms) *\nNodes/second *\n";

// A session: the input lines and the exact output after the identification line. Both may
// hold placeholders in braces (see expand); "startpos" as a FEN argument is the start FEN.
struct SessionCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::string input;
  std::string expected;
};

void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }

const std::string AFTER_E2E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
const std::string FOOLS_MATE = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
// The rook on b1 stands between the black queen on a1 and the king on d1. Castling with it would
// put the king on c1 and the rook on d1, in the open view of the queen, so that move must be
// missing from the count.
const std::string HIDDEN_QUEEN = "4r3/3k4/8/8/8/8/6PP/qR1K1R2 w KQ - 0 1";
const std::string FULL_OF_QUEENS =
    "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ w";

// Silence is part of the expectation in several rows. Of the seven perft commands without a usable
// depth, 0 and -3 get the minimum message and 101 the limit message, while a missing depth, "abc",
// "3x" and 99999999999 print nothing. In the option row, a setoption without "name" looks up an
// empty name, and the value "yes" leaves UCI_Chess960 off, so the first board is a standard one.
// The refused FENs follow e2e4 so that the final "d" shows the old position still standing.
const std::vector<SessionCase> SESSIONS = {
    {"uci_listing", "uci\n", UCI_REPLY},
    {"board_of_start_position", "d\n", START_BOARD},
    {"keys_in_hex", "key\nd\n", "{KEYS:startpos}\n" + std::string(START_BOARD)},
    {"flip_mirrors_the_side_to_move", "flip\nd\nflip\nkey\n",
     "{D:rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1}{KEYS:startpos}\n"},
    {"perft_counts", "perft 1\nperft 2\nposition fen " + FOOLS_MATE + "\nperft 1\n",
     "\nNodes 20" + std::string(PERFT_TIMES) + "\nNodes 400" + PERFT_TIMES + "\nNodes 0" +
         PERFT_TIMES},
    {"perft_without_usable_depth",
     "perft 0\nperft -3\nperft\nperft abc\nperft 3x\nperft 99999999999\nperft 101\nisready\n",
     "info string perft needs a depth of at least 1\n"
     "info string perft needs a depth of at least 1\n"
     "info string perft depth is limited to 100\nreadyok\n"},
    {"isready", "isready\n", "readyok\n"},
    {"unknown_commands_echo_the_line", "  xyzzy  plugh \nUCI\nperft1\n",
     "Unknown command:   xyzzy  plugh \nUnknown command: UCI\nUnknown command: perft1\n"},
    {"blank_lines_do_nothing", "\n   \n\t\t\n\r\n   isready\n", "readyok\n"},
    {"stop_and_ponderhit_without_search", "stop\nponderhit\nisready\n", "readyok\n"},
    {"quit_ends_the_session", "isready\nquit\nisready\n", "readyok\n"},
    {"moves_stop_at_the_first_non_move", "position startpos moves e2e4 zz e7e5\nd\n",
     "{D:" + AFTER_E2E4 + "}"},
    {"fen_with_moves", "position fen " + START_FEN + " moves e2e4 e7e5 g1f3\nd\n",
     "{D:rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 1}"},
    {"unusable_fens_are_refused",
     "position startpos moves e2e4\n"
     "position fen 8/8/8/8/8/8/8/8 w - - 0 1\n"
     "position fen P3k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e2\n"
     "position fen 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1\n"
     "position fen rnbqkbnr/pppppppp/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR b - - 0 1\n"
     "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1R w KQkq - 0 1\n"
     "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\n"
     "position fen\n"
     "position fen moves e7e5\n"
     "position\n"
     "position sideways\n"
     "d\n",
     "{REFUSED:8/8/8/8/8/8/8/8 w - - 0 1 }\n"
     "{REFUSED:P3k3/8/8/8/8/8/8/4K3 w - - 0 1 }\n"
     "{REFUSED:4k3/8/8/8/8/8/8/4R1K1 w - - 0 1 }\n"
     "{REFUSED:rnbqkbnr/pppppppp/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR b - - 0 1 }\n"
     "{REFUSED:rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1R w KQkq - 0 1 }\n"
     "{REFUSED:rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR }\n"
     "{REFUSED:}\n{REFUSED:}\n{D:" +
         AFTER_E2E4 + "}"},
    // Found by fuzzing: standard mode castled into the check of the queen behind the rook,
    // and the king was then taken; both modes count the same tree.
    {"castling_never_uncovers_a_hidden_slider",
     "position fen " + HIDDEN_QUEEN + " moves f1f2 d7c6\nperft 3\n" +
         "setoption name UCI_Chess960 value true\nposition fen " + HIDDEN_QUEEN +
         " moves f1f2 d7c6\nperft 3\n",
     "\nNodes 12689" + std::string(PERFT_TIMES) + "\nNodes 12689" + PERFT_TIMES},
    // Found by fuzzing: the refusal came only after the scores of 64 queens were summed.
    {"board_full_of_queens_is_refused", "position fen " + FULL_OF_QUEENS + "\nkey\n",
     "{REFUSED:" + FULL_OF_QUEENS + " }\n{KEYS:startpos}\n"},
    {"ucinewgame_restores_the_start", "position startpos moves e2e4\nucinewgame\nkey\n",
     "{KEYS:startpos}\n"},
    {"setoption_names_and_values",
     "setoption name Foo Bar value 3\nsetoption name\nsetoption Hash value 64\n"
     "setoption name hash value 64\nsetoption name Clear Hash\nsetoption name Hash\n"
     "setoption name UCI_Chess960 value yes\nposition startpos\nd\n"
     "setoption name uci_CHESS960 value true\nposition startpos\nd\n",
     "No such option: Foo Bar\nNo such option: \nNo such option: \n{D:startpos}"
     "{D960:startpos}"},
    {"megabyte_line", "{BIG}\nisready\n", "Unknown command: {BIG}\nreadyok\n"},
    {"megabyte_fen", "position fen {BIGFEN}\nkey\n", "{REFUSED:{BIGFEN} }\n{KEYS:startpos}\n"},
    {"megabyte_move_list", "position startpos moves {BIGMOVES}\nkey\n", "{KEYS:startpos}\n"},
};

std::string fen_argument(const std::string& arg) { return arg == "startpos" ? START_FEN : arg; }

// The text brings its own final line break, which is why rows put the next placeholder straight
// after "{D:...}".
std::string board_text(const std::string& fen, bool chess960) {
  Position pos;
  pos.set_from_fen(fen_argument(fen), chess960);
  return pos.print_board();
}

std::string key_decimal(const std::string& fen) {
  Position pos;
  pos.set_from_fen(fen_argument(fen), false);
  return std::to_string(pos.key());
}

// std::hex stays set on the stream, so it covers the three keys alike. No line break follows the
// last one; the rows add it.
std::string key_lines(const std::string& fen) {
  Position pos;
  pos.set_from_fen(fen_argument(fen), false);
  std::ostringstream text;
  text << std::hex << "key: " << pos.key() << "\nmaterial key: " << pos.material_key()
       << "\npawn key: " << pos.pawn_key();
  return text.str();
}

// Asks the linked check_fen for the reason, so a row need not name it. A FEN that is accepted
// after all fails the running test. The message is cut to 80 characters, because one row passes a
// megabyte.
std::string refusal(const std::string& fen) {
  const FenProblem problem = check_fen(fen);
  EXPECT_NE(problem, FEN_OK) << "not refused: \"" << fen.substr(0, 80) << '"';
  return std::string("info string ") + text_of_fen_problem(problem);
}

// Appends whole pieces, so the result may pass the wanted size: the 20 characters of the knight
// moves go in 52429 times, giving 1048580 for 1048576. Whole rounds bring the knights home, and
// the row expects the keys of the start position. The piece must not be empty, or the loop would
// not end.
std::string repeated(const std::string& piece, size_t size) {
  std::string text;
  while (text.size() < size) text += piece;
  return text;
}

// The processors of this process's affinity mask, which the engine started from here
// inherits.
std::string thread_default() { return std::to_string(processor_count()); }

// Replaces every "{NAME}" or "{NAME:argument}" by its text; the long texts first, so that
// they can stand inside an argument.
std::string expand(std::string text) {
  auto replace_all = [&text](const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
      text.replace(at, from.size(), to);
  };
  // In "{REFUSED:{BIGFEN} }" the scan below would take the first closing brace, the inner one, and
  // check the argument "{BIGFEN". Replacing it here leaves one pair of braces.
  replace_all("{BIGFEN}", repeated("8/", ONE_MEGABYTE));
  replace_all("{BIGMOVES}", repeated("g1f3 g8f6 f3g1 f6g8 ", ONE_MEGABYTE));
  replace_all("{BIG}", std::string(ONE_MEGABYTE, 'x'));
  // Names without an argument have to be gone before the scan, which stops at a brace pair that
  // holds no colon.
  replace_all("{VERSION}", HALCYRA_VERSION);
  replace_all("{THREADS}", thread_default());

  std::string result;
  size_t at = 0;
  for (size_t open; (open = text.find('{', at)) != std::string::npos;) {
    const size_t close = text.find('}', open);
    const size_t colon = text.find(':', open);
    // npos is the largest size_t, so the comparison also catches a missing colon. Leaving the loop
    // ends the expansion: this brace and what follows it are copied unchanged by the return.
    if (close == std::string::npos || colon > close) break;
    // For "{D:startpos}" at 0, the colon is at 2 and the closing brace at 11: the name is the 1
    // character from 1, the argument the 8 characters from 3.
    const std::string name = text.substr(open + 1, colon - open - 1);
    const std::string arg = text.substr(colon + 1, close - colon - 1);
    result.append(text, at, open - at);
    if (name == "D")
      result += board_text(arg, false);
    else if (name == "D960")
      result += board_text(arg, true);
    else if (name == "KEYS")
      result += key_lines(arg);
    else if (name == "KEY")
      result += key_decimal(arg);
    else if (name == "REFUSED")
      result += refusal(arg);
    else
      ADD_FAILURE() << "unknown placeholder " << name;
    at = close + 1;
  }
  return result + text.substr(at);
}

// The perft timings vary; their lines keep only their labels.
std::string without_timings(const std::string& output) {
  std::istringstream lines(output);
  std::string result;
  for (std::string line; std::getline(lines, line);) {
    for (const std::string label : {"Time (ms) ", "Nodes/second "}) {
      // rfind with position 0 tests for a prefix. The size check is needed because all_of is true
      // for an empty range. "Time (ms) 37" becomes "Time (ms) *", while "Time (ms) 3x" stays and
      // fails the comparison.
      const bool number_follows = line.rfind(label, 0) == 0 && line.size() > label.size() &&
                                  std::all_of(line.begin() + label.size(), line.end(), [](char c) {
                                    // isdigit is undefined for negative values other than EOF, and
                                    // a plain char can be negative.
                                    return std::isdigit(static_cast<unsigned char>(c));
                                  });
      if (number_follows) line = label + "*";
    }
    result += line + "\n";
  }
  return result;
}

class Session : public ::testing::TestWithParam<SessionCase> {};

// Placeholders are expanded in the test body, not in the table, so that a failure inside expand
// counts against its row. Output on stderr fails the row even when the replies match.
TEST_P(Session, RepliesExactly) {
  const SessionCase& c = GetParam();
  const EngineResult result = run_engine(expand(c.input), {}, TIMEOUT_MS);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  const std::string expected = ID_LINE + expand(c.expected);
  const std::string actual = without_timings(result.out);
  // Long outputs are compared as a plain truth value, since a failing EXPECT_EQ would print both
  // texts in full.
  if (expected.size() > 4096 || actual.size() > 4096) {
    EXPECT_TRUE(actual == expected) << "output of " << actual.size() << " bytes differs";
  } else {
    EXPECT_EQ(actual, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Uci, Session, ::testing::ValuesIn(SESSIONS),
                         [](const ::testing::TestParamInfo<SessionCase>& row) {
                           return std::string(row.param.name);
                         });

struct CommandLineCase {
  std::vector<std::string> args;
  std::string err;
};

// The quotes tell the row with one empty argument from the row with none.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << '"' << a << "\" ";
}

const std::string USAGE =
    "\nUsage: halcyra bench [hash size = 128] [threads = 1] [limit = 12] "
    "[fen positions file = default] [limited by depth, time, nodes or perft = depth]\n";

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// The identification line comes first in every mode; with no argument, a closed input
// ends the loop as "quit" does.
TEST_P(CommandLine, ChoosesTheFrontEnd) {
  const CommandLineCase& c = GetParam();
  const EngineResult result = run_engine("", c.args, TIMEOUT_MS);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, ID_LINE);
  EXPECT_EQ(result.err, c.err);
}

// "Bench", "benchmark" and "bench" in second place get the usage text: the word must match exactly
// and come first. The exit code is still 0.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine,
                         ::testing::Values(CommandLineCase{{}, ""},
                                           CommandLineCase{{"Bench"}, USAGE},
                                           CommandLineCase{{"benchmark"}, USAGE},
                                           CommandLineCase{{"uci", "bench"}, USAGE},
                                           CommandLineCase{{""}, USAGE}));

// With too little address space for every thread's stack, start-up names the thread that
// could not be created and ends with exit code 1, before the identification line.
TEST(StartUp, ThreadCreationFailureEndsTheProcess) {
#ifdef HALCYRA_SANITIZED
  GTEST_SKIP() << "sanitizers reserve more address space than the limit allows";
#endif
  constexpr int ADDRESS_SPACE_KB = 100000;
  int status = -1;
  // "exec" replaces the shell, which has already taken on the limit, so the limit and the exit
  // status are the engine's. The limit counts units of 1024 bytes, about 98 MiB here. Joining
  // stderr to stdout lets the last check cover both.
  const std::string out = run_shell("ulimit -v " + std::to_string(ADDRESS_SPACE_KB) + "; exec " +
                                        HALCYRA_BINARY + " </dev/null 2>&1",
                                    status);
  EXPECT_EQ(status, 1) << out;
  const std::string prefix = "Failed to create thread number ";
  // Fatal, because without the prefix the parsing below could throw.
  ASSERT_EQ(out.rfind(prefix, 0), 0u) << out;
  const int index = std::stoi(out.substr(prefix.size()));
  // Which thread fails depends on how many stacks fit, so a range is accepted. The line is then
  // rebuilt from the parsed index, which rejects text after the number.
  EXPECT_GE(index, 1);
  EXPECT_LE(index, THREAD_RECORDS - 1);
  EXPECT_EQ(out, prefix + std::to_string(index) + "\n");
}

// A GUI waits for each reply before it sends the next command: the reply must arrive while
// the input is still open.
TEST(SessionFlush, EachReplyArrivesAtOnce) {
  EngineProcess engine;
  std::string line;
  // Comes before the first write, so the identification line may not wait for a command. read_line
  // hands back the line without its break.
  ASSERT_TRUE(engine.read_line(line, TIMEOUT_MS));
  EXPECT_EQ(line + "\n", ID_LINE);

  ASSERT_TRUE(engine.write("isready\n"));
  ASSERT_TRUE(engine.read_line(line, TIMEOUT_MS));
  EXPECT_EQ(line, "readyok");

  ASSERT_TRUE(engine.write("uci\n"));
  // A failed read leaves the test through the fatal assertion, so the loop cannot spin on an
  // output that has ended.
  do ASSERT_TRUE(engine.read_line(line, TIMEOUT_MS)) << "the listing ends without uciok";
  while (line != "uciok");

  ASSERT_TRUE(engine.write("position startpos moves e2e4\ngo depth 1\n"));
  do ASSERT_TRUE(engine.read_line(line, TIMEOUT_MS)) << "the search ends without bestmove";
  while (line.rfind("bestmove ", 0) != 0);

  // Empty output shows that bestmove was the last line of the search and that "quit" prints
  // nothing.
  const EngineResult rest = engine.finish("quit\n", TIMEOUT_MS);
  EXPECT_EQ(rest.exit_code, 0);
  EXPECT_EQ(rest.out, "");
}

}  // namespace
