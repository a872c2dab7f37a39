// Searches through the real executable, as a GUI drives them: "stop", "ponderhit", "isready",
// "quit" and the end of input during a search, a "go" during a search, long runs of short
// searches, changes of "Threads", and every search answering exactly one legal "bestmove".
#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/engine_process.h"
#include "bench/benchmark.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "position/position.h"

namespace {

const std::string START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string FOOLS_MATE = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
const std::string STALEMATE = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
constexpr int SESSION_MS = 60000;  // watchdog of a whole session
constexpr int REPLY_MS = 10000;    // watchdog of one reply that must come promptly

// The position a GUI has set up, replayed from its "position" lines.
class GuiBoard {
 public:
  GuiBoard() { set("position startpos"); }

  void set(const std::string& line) {
    std::istringstream words(line);
    std::string word, fen;
    words >> word >> word;
    if (word == "startpos") {
      fen = START_FEN;
      words >> word;
    } else {
      while (words >> word && word != "moves") fen += word + " ";
    }
    states_.clear();
    pos_.set_from_fen(fen, false);
    while (words >> word) {
      const Move m = parse_uci_move(pos_, word);
      if (m == NO_MOVE) break;
      states_.emplace_back();
      pos_.make_move(m, states_.back());
    }
  }

  // Whether the "bestmove" word is a legal move here, or "(none)" where there is none.
  bool answers(const std::string& move) const {
    if (move == "(none)") return LegalMoves(pos_).size() == 0;
    return parse_uci_move(pos_, move) != NO_MOVE;
  }

 private:
  Position pos_;
  std::deque<PositionState> states_;
};

// The moves of the "bestmove" lines of an output, in order.
std::vector<std::string> best_moves(const std::string& output) {
  std::vector<std::string> moves;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word, move;
    if (words >> word >> move && word == "bestmove") moves.push_back(move);
  }
  return moves;
}

// The engine driven line by line, waiting for replies as a GUI does.
class Gui {
 public:
  Gui() {
    std::string line;
    engine_.read_line(line, REPLY_MS);  // the identification line
  }

  void send(const std::string& line) {
    if (line.rfind("position", 0) == 0) board.set(line);
    ASSERT_TRUE(engine_.write(line + "\n"));
  }

  // Reads up to the next line that starts with the word; false after the time.
  bool wait_for(const std::string& word, std::string& line, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !engine_.read_line(line, static_cast<int>(left.count())))
        return false;
      if (line.rfind(word, 0) == 0) return true;
    }
  }

  // The move of the next "bestmove", checked against the GUI's board; empty when none comes.
  std::string best_move(int timeout_ms = REPLY_MS) {
    std::string line;
    if (!wait_for("bestmove", line, timeout_ms)) return "";
    std::istringstream words(line);
    std::string word, move;
    words >> word >> move;
    EXPECT_TRUE(board.answers(move)) << line;
    return move;
  }

  // Whether no "bestmove" comes within the time.
  bool holds_back_bestmove(int ms) {
    std::string line;
    return !wait_for("bestmove", line, ms);
  }

  EngineResult finish(const std::string& input) { return engine_.finish(input, SESSION_MS); }
  pid_t pid() const { return engine_.process_id(); }

  GuiBoard board;

 private:
  EngineProcess engine_;
};

// A session written at once and closed; every "go" must get exactly one legal answer.
struct BatchCase {
  const char* name;
  std::string input;
  std::vector<std::string> expected_moves;  // "" where any legal move will do
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

const std::vector<BatchCase> BATCH_SESSIONS = {
    {"go_at_once_after_start", "go depth 3\n", {""}},
    {"go_answers_with_a_legal_move",
     "go depth 1\ngo wtime 99999999999 searchmoves zz\nposition fen " + FOOLS_MATE + "\ngo\n",
     {"", "", "(none)"}},
    {"stop_right_after_go", "go wtime 100000 btime 100000\nstop\n", {""}},
    {"ponderhit_right_after_go_ponder", "go ponder wtime 2000 btime 2000\nponderhit\n", {""}},
    {"stop_during_go_ponder", "go ponder wtime 100000 btime 100000\nstop\n", {""}},
    {"quit_during_search", "go infinite\nquit\ngo depth 1\n", {""}},
    {"end_of_input_during_search", "go infinite\n", {""}},
    {"go_during_go_infinite", "go infinite\ngo depth 2\n", {"", ""}},
    {"go_during_go_ponder", "go ponder wtime 100000 btime 100000\ngo depth 2\n", {"", ""}},
    {"ucinewgame_during_search", "go infinite\nucinewgame\ngo depth 1\n", {"", ""}},
    {"position_during_search_changes_nothing_for_it",
     "position fen " + FOOLS_MATE + "\ngo infinite\nposition startpos\nstop\n",
     {"(none)"}},
    {"bare_go_waits_for_stop", "go\nstop\n", {""}},
    {"mated_and_stalemated",
     "position fen " + FOOLS_MATE + "\ngo depth 3\nposition fen " + STALEMATE + "\ngo\n",
     {"(none)", "(none)"}},
    {"searchmoves_restrict_the_root", "go depth 4 searchmoves a2a3\n", {"a2a3"}},
    {"searchmoves_without_a_legal_move_search_all", "go depth 2 searchmoves e2e5 zz\n", {""}},
    {"bad_go_words",
     "go depth x movetime 50\ngo nodes -1\ngo depth 99999999999 movetime 30\n",
     {"", "", ""}},
    {"depth_beyond_the_limit_is_stopped", "go depth 1000\nstop\n", {""}},
};

class ThreadedSearchSession : public ::testing::TestWithParam<std::tuple<BatchCase, int>> {};

TEST_P(ThreadedSearchSession, AnswersEachGoOnce) {
  const auto& [c, threads] = GetParam();
  const std::string setup = "setoption name Threads value " + std::to_string(threads) + "\n";
  const EngineResult result = run_engine(setup + c.input, {}, SESSION_MS);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");

  // The "position" line in force at each "go", replayed from the input.
  std::vector<std::string> set_ups;
  std::string set_up = "position startpos";
  std::istringstream lines(c.input);
  for (std::string line; std::getline(lines, line) && line != "quit";) {
    if (line.rfind("position", 0) == 0) set_up = line;
    if (line.rfind("go", 0) == 0) set_ups.push_back(set_up);
  }
  const std::vector<std::string> moves = best_moves(result.out);
  ASSERT_EQ(moves.size(), c.expected_moves.size()) << result.out;
  for (size_t i = 0; i < moves.size(); ++i) {
    GuiBoard board;
    board.set(set_ups[i]);
    EXPECT_TRUE(board.answers(moves[i])) << "go " << i + 1 << ": " << moves[i];
    if (!c.expected_moves[i].empty()) {
      EXPECT_EQ(moves[i], c.expected_moves[i]) << i + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, ThreadedSearchSession,
                         ::testing::Combine(::testing::ValuesIn(BATCH_SESSIONS),
                                            ::testing::Values(1, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<BatchCase, int>>& row) {
                           return std::string(std::get<0>(row.param).name) + "_threads_" +
                                  std::to_string(std::get<1>(row.param));
                         });

// A ponder search that ends by itself holds its answer until "ponderhit", then answers at
// once; "isready" is answered during any search.
TEST(ThreadedPonder, SearchThatEndsByItselfWaitsForPonderhit) {
  Gui gui;
  gui.send("position startpos moves e2e4");
  gui.send("go ponder depth 2");
  EXPECT_TRUE(gui.holds_back_bestmove(300));
  std::string line;
  gui.send("isready");
  EXPECT_TRUE(gui.wait_for("readyok", line, REPLY_MS));
  gui.send("ponderhit");
  EXPECT_NE(gui.best_move(), "");
  EXPECT_TRUE(gui.holds_back_bestmove(100));  // exactly one
  EXPECT_EQ(gui.finish("quit\n").exit_code, 0);
}

TEST(ThreadedPonder, InfiniteSearchAnswersIsreadyAndWaitsForStop) {
  Gui gui;
  gui.send("go infinite");
  std::string line;
  for (int i = 0; i < 3; ++i) {
    gui.send("isready");
    EXPECT_TRUE(gui.wait_for("readyok", line, REPLY_MS));
  }
  gui.send("d");
  gui.send("eval");
  EXPECT_TRUE(gui.holds_back_bestmove(200));
  gui.send("stop");
  EXPECT_NE(gui.best_move(), "");
  EXPECT_EQ(gui.finish("quit\n").exit_code, 0);
}

// A node limit ends a ponder or infinite search as its last depth would: the answer waits
// for "ponderhit" or "stop", however soon the limit is reached (20,000 nodes take a few
// tens of milliseconds).
struct HeldAnswerCase {
  const char* name;
  const char* go;
  const char* release;
};

void PrintTo(const HeldAnswerCase& c, std::ostream* os) { *os << c.name; }

const HeldAnswerCase HELD_ANSWERS[] = {
    {"ponder", "go ponder wtime 60000 btime 60000 nodes 20000", "ponderhit"},
    {"infinite", "go infinite nodes 20000", "stop"},
};

class ThreadedNodeLimit : public ::testing::TestWithParam<std::tuple<HeldAnswerCase, int>> {};

TEST_P(ThreadedNodeLimit, HoldsTheAnswerUntilTheGuiLetsGo) {
  const auto& [c, threads] = GetParam();
  constexpr int HOLD_MS = 500;
  Gui gui;
  gui.send("setoption name Threads value " + std::to_string(threads));
  gui.send("position startpos moves e2e4");
  gui.send(c.go);
  EXPECT_TRUE(gui.holds_back_bestmove(HOLD_MS));
  gui.send(c.release);
  EXPECT_NE(gui.best_move(), "");
  EXPECT_TRUE(gui.holds_back_bestmove(100));  // exactly one
  EXPECT_EQ(gui.finish("quit\n").exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(Sessions, ThreadedNodeLimit,
                         ::testing::Combine(::testing::ValuesIn(HELD_ANSWERS),
                                            ::testing::Values(1, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<HeldAnswerCase, int>>& row) {
                           return std::string(std::get<0>(row.param).name) + "_threads_" +
                                  std::to_string(std::get<1>(row.param));
                         });

// The address space of a process in kB, from the kernel's account.
long address_space_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
  return -1;
}

// Puts every thread of the engine process and the calling thread on one processor, and
// gives the calling thread its processors back when it goes out of scope. The GUI that
// reads "bestmove" then runs while thread 0 is still on its way to sleep: the moment at
// which a quick GUI's next command arrives.
class OneProcessor {
 public:
  explicit OneProcessor(pid_t pid) {
    sched_getaffinity(0, sizeof(saved_), &saved_);
    int cpu = 0;
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &saved_)) ++cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task"))
      sched_setaffinity(std::stoi(task.path().filename().string()), sizeof(one), &one);
    sched_setaffinity(0, sizeof(one), &one);
  }
  ~OneProcessor() { sched_setaffinity(0, sizeof(saved_), &saved_); }
  OneProcessor(const OneProcessor&) = delete;
  OneProcessor& operator=(const OneProcessor&) = delete;

 private:
  cpu_set_t saved_;
};

// Once "bestmove" is out the engine is idle: a "Hash" sent the moment it arrives resizes
// the table before the "readyok" that follows, not at the next search. The table's storage
// is the one large allocation of the process, so its address space shows the new table:
// each round doubles "Hash", and the address space grows by at least three quarters of the
// difference, whether the old storage is given back at once or (under a sanitizer) later.
// The race is widest with large tables. A sanitizer's allocator may place the largest table
// in address space it took back, so its builds stop one round earlier.
TEST(ThreadedHashAfterBestmove, IsResizedBeforeReadyok) {
#ifdef HALCYRA_SANITIZED
  const long sizes_mb[] = {64, 128, 256};
#else
  const long sizes_mb[] = {64, 128, 256, 512};
#endif
  constexpr int SESSIONS = 3;
  for (int session = 0; session < SESSIONS; ++session) {
    long previous_mb = 32;  // the default
    Gui gui;
    std::string line;
    gui.send("isready");
    ASSERT_TRUE(gui.wait_for("readyok", line, REPLY_MS));
    const OneProcessor shared(gui.pid());
    long previous_kb = address_space_kb(gui.pid());
    ASSERT_GT(previous_kb, 0);
    for (const long megabytes : sizes_mb) {
      gui.send("go depth 2");
      ASSERT_NE(gui.best_move(), "") << megabytes;
      gui.send("setoption name Hash value " + std::to_string(megabytes) + "\nisready");
      ASSERT_TRUE(gui.wait_for("readyok", line, REPLY_MS));
      const long kb = address_space_kb(gui.pid());
      EXPECT_GE(kb - previous_kb, (megabytes - previous_mb) * 1024 * 3 / 4)
          << "Hash " << megabytes << " was not in place at readyok";
      previous_kb = kb;
      previous_mb = megabytes;
    }
    EXPECT_EQ(gui.finish("quit\n").exit_code, 0);
  }
}

// "go movetime M" answers at M, not at the timer's next period: with M = 1950 a poll every
// 100 ms came 50 ms late. Only the order of magnitude is asserted (the machine may be busy);
// the precision itself is measured by the reply-time tool.
class ThreadedMovetime : public ::testing::TestWithParam<int> {};

TEST_P(ThreadedMovetime, AnswersAtTheMoveTimeNotAtTheNextPoll) {
  constexpr int MOVETIME_MS = 1950;
  constexpr int LATE_MS = 30;
  Gui gui;
  std::string line;
  gui.send("setoption name Threads value " + std::to_string(GetParam()));
  gui.send("position fen " + std::string(BenchPositions[1]));
  gui.send("isready");
  ASSERT_TRUE(gui.wait_for("readyok", line, REPLY_MS));
  const auto sent = std::chrono::steady_clock::now();
  gui.send("go movetime " + std::to_string(MOVETIME_MS));
  ASSERT_NE(gui.best_move(MOVETIME_MS + REPLY_MS), "");
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent)
          .count();
  EXPECT_GE(took, MOVETIME_MS);
  EXPECT_LT(took, MOVETIME_MS + LATE_MS);
  EXPECT_EQ(gui.finish("quit\n").exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(Threads, ThreadedMovetime, ::testing::Values(1, 4));

// The resident memory of a process in kB, from the kernel's account.
long resident_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// "readyok" means that the first search pays for nothing the engine could do before: the
// table's pages are committed by then, so the process holds the whole table.
TEST(TablePages, AreCommittedByReadyok) {
  constexpr long HASH_MB = 128;
  Gui gui;
  std::string line;
  gui.send("setoption name Hash value " + std::to_string(HASH_MB));
  gui.send("isready");
  ASSERT_TRUE(gui.wait_for("readyok", line, REPLY_MS));
  EXPECT_GE(resident_kb(gui.pid()), HASH_MB * 1024);
  EXPECT_EQ(gui.finish("quit\n").exit_code, 0);
}

// A search stopped after it found a new best move in an iteration it did not finish: the
// last "info" line printed must still begin with the move played. One thread and a node
// limit make the stop fall at the same node every time; in these two searches the limit
// falls after the second move of the start position's tenth iteration (g1f3) has beaten
// d2d4, and after f5d3 has beaten d6a6 at the fifth.
struct StoppedAfterNewBestCase {
  const char* fen;
  int nodes;
  const char* best;
};

void PrintTo(const StoppedAfterNewBestCase& c, std::ostream* os) { *os << c.best; }

class StoppedAfterNewBest : public ::testing::TestWithParam<StoppedAfterNewBestCase> {};

TEST_P(StoppedAfterNewBest, LastLineShowsTheMovePlayed) {
  const StoppedAfterNewBestCase& c = GetParam();
  Gui gui;
  gui.send("setoption name Threads value 1");
  gui.send("setoption name Hash value 16");
  gui.send("position fen " + std::string(c.fen));
  gui.send("go nodes " + std::to_string(c.nodes));
  std::string line, last_pv_line;
  while (gui.wait_for("", line, REPLY_MS) && line.rfind("bestmove", 0) != 0)
    if (line.rfind("info depth", 0) == 0 && line.find(" pv ") != std::string::npos)
      last_pv_line = line;
  ASSERT_EQ(line.rfind("bestmove ", 0), 0u) << line;
  EXPECT_EQ(line.substr(9, line.find(' ', 9) - 9), c.best) << "another search than expected";
  const size_t pv = last_pv_line.find(" pv ");
  ASSERT_NE(pv, std::string::npos);
  EXPECT_EQ(last_pv_line.substr(pv + 4, std::string(c.best).size() + 1), std::string(c.best) + " ")
      << last_pv_line;
  EXPECT_NE(last_pv_line.find(" score "), std::string::npos) << last_pv_line;
  EXPECT_NE(last_pv_line.find(" multipv 1 "), std::string::npos) << last_pv_line;
  EXPECT_EQ(gui.finish("quit\n").exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Searches, StoppedAfterNewBest,
    ::testing::Values(StoppedAfterNewBestCase{BenchPositions[0], 48221, "g1f3"},
                      StoppedAfterNewBestCase{BenchPositions[3], 15333, "f5d3"}));

// The thread options of a session. min_split_depth 0 keeps the default (4 plies). With 7, the
// largest, a depth-7 search splits at the root only; with 4, nodes split at every depth from
// 4 plies up, so that stop, cut-offs and merges at nested split points all take place.
struct ThreadCase {
  int threads;
  bool sleeping;
  int min_split_depth;
};

void PrintTo(const ThreadCase& c, std::ostream* os) {
  *os << c.threads << (c.sleeping ? " sleeping" : "");
  if (c.min_split_depth) *os << " splitting from " << c.min_split_depth;
}

void send_thread_options(Gui& gui, const ThreadCase& c) {
  gui.send("setoption name Threads value " + std::to_string(c.threads));
  gui.send(std::string("setoption name Use Sleeping Threads value ") +
           (c.sleeping ? "true" : "false"));
  if (c.min_split_depth)
    gui.send("setoption name Min Split Depth value " + std::to_string(c.min_split_depth));
}

class ThreadedShortSearches : public ::testing::TestWithParam<ThreadCase> {};

// A thousand short searches in a row, over the benchmark positions: searches to depths 1 to
// 3 that end by themselves, and searches stopped right after they start. Each answers once.
TEST_P(ThreadedShortSearches, ThousandInARowEachAnswerOnce) {
  constexpr int SEARCHES = 1000;
  Gui gui;
  send_thread_options(gui, GetParam());
  for (int i = 0; i < SEARCHES; ++i) {
    gui.send("position fen " + std::string(BenchPositions[i % 16]));
    if (i % 2 == 0) {
      gui.send("go depth " + std::to_string(1 + i / 2 % 3));
    } else {
      gui.send("go wtime 60000 btime 60000");
      gui.send("stop");
    }
    ASSERT_NE(gui.best_move(), "") << "search " << i + 1 << " gave no answer";
  }
  gui.send("isready");
  std::string line;
  ASSERT_TRUE(gui.wait_for("readyok", line, REPLY_MS));
  const EngineResult rest = gui.finish("quit\n");
  EXPECT_EQ(rest.exit_code, 0);
  EXPECT_EQ(best_moves(rest.out).size(), 0u) << "an answer too many";
  EXPECT_EQ(rest.err, "");
}

INSTANTIATE_TEST_SUITE_P(Threads, ThreadedShortSearches,
                         ::testing::Values(ThreadCase{1, false, 0}, ThreadCase{4, false, 0},
                                           ThreadCase{4, true, 0}, ThreadCase{8, false, 4},
                                           ThreadCase{8, true, 4}));

// Processor time of a process in clock ticks, from the kernel's account.
long cpu_ticks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// "Threads" changed between searches takes effect at once; afterwards every thread sleeps.
TEST(ThreadedThreadsOption, ChangesBetweenSearchesThenAllSleep) {
  Gui gui;
  for (const int threads : {32, 1, 8}) {
    gui.send("setoption name Threads value " + std::to_string(threads));
    gui.send("position fen " + std::string(BenchPositions[1]));
    gui.send("go depth 6");
    EXPECT_NE(gui.best_move(), "") << threads << " threads";
  }
  constexpr int IDLE_MS = 300;
  constexpr long IDLE_TICKS = 5;  // 50 ms at 100 ticks per second
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const long before = cpu_ticks(gui.pid());
  std::this_thread::sleep_for(std::chrono::milliseconds(IDLE_MS));
  EXPECT_LE(cpu_ticks(gui.pid()) - before, IDLE_TICKS);
  EXPECT_EQ(gui.finish("quit\n").exit_code, 0);
}

class ThreadedParallelSearch : public ::testing::TestWithParam<ThreadCase> {};

// Every benchmark position to a fixed depth, twice: a legal move and a sane score.
TEST_P(ThreadedParallelSearch, LegalMovesAndSaneScores) {
  constexpr int ROUNDS = 2;
  constexpr int SANE_CP = 3000;
  Gui gui;
  send_thread_options(gui, GetParam());
  for (int round = 0; round < ROUNDS; ++round)
    for (const char* fen : BenchPositions) {
      gui.send("position fen " + std::string(fen));
      gui.send("go depth 7");
      std::string line, score;
      while (gui.wait_for("", line, REPLY_MS) && line.rfind("bestmove", 0) != 0) {
        const size_t at = line.find(" score ");
        if (at != std::string::npos) score = line.substr(at + 7);
      }
      ASSERT_EQ(line.rfind("bestmove ", 0), 0u) << fen;
      std::istringstream words(line);
      std::string word, move, kind;
      words >> word >> move;
      EXPECT_TRUE(gui.board.answers(move)) << fen << ": " << line;
      std::istringstream score_words(score);
      int value = 0;
      ASSERT_TRUE(score_words >> kind >> value) << fen;
      if (kind == "cp") {
        EXPECT_LT(std::abs(value), SANE_CP) << fen << ": " << score;
      }
    }
  EXPECT_EQ(gui.finish("quit\n").exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(Threads, ThreadedParallelSearch,
                         ::testing::Values(ThreadCase{2, false, 7}, ThreadCase{4, false, 7},
                                           ThreadCase{8, false, 7}, ThreadCase{2, true, 7},
                                           ThreadCase{4, true, 7}, ThreadCase{8, true, 7},
                                           ThreadCase{2, false, 4}, ThreadCase{4, false, 4},
                                           ThreadCase{8, false, 4}, ThreadCase{4, true, 4},
                                           ThreadCase{8, true, 4}));

}  // namespace
