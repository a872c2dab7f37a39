// The executable on the machine it runs on: the thread defaults follow the processors this
// process may use (run under taskset), and command lines give the same replies whatever
// their line end.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/engine_process.h"

namespace {

constexpr int TIMEOUT_MS = 60000;

std::vector<int> allowed_processors() {
  std::vector<int> cpus;
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof(mask), &mask) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &mask)) cpus.push_back(cpu);
  return cpus;
}

std::string spin_line(const std::string& name, int value, int min, int max) {
  return "option name " + name + " type spin default " + std::to_string(value) + " min " +
         std::to_string(min) + " max " + std::to_string(max) + "\n";
}

// One processor, up to four, and all this test may use: "Threads" defaults to their number
// (at most 32); "Min Split Depth" stays 4 whatever their number.
TEST(ProcessorDefaults, FollowTheAffinityMaskOfTheProcess) {
  int status = -1;
  run_shell("taskset -c 0 true 2>/dev/null", status);
  if (status != 0) GTEST_SKIP() << "no taskset here";
  const std::vector<int> cpus = allowed_processors();
  ASSERT_FALSE(cpus.empty());
  for (const size_t count : {size_t(1), std::min<size_t>(4, cpus.size()), cpus.size()}) {
    std::string list;
    for (size_t i = 0; i < count; ++i) list += (i ? "," : "") + std::to_string(cpus[i]);
    const std::string listing =
        run_shell("printf 'uci\\n' | taskset -c " + list + " " HALCYRA_BINARY, status);
    EXPECT_EQ(status, 0);
    const int threads = static_cast<int>(std::min<size_t>(count, 32));
    EXPECT_NE(listing.find(spin_line("Threads", threads, 1, 32)), std::string::npos)
        << "on processors " << list << ":\n"
        << listing;
    EXPECT_NE(listing.find(spin_line("Min Split Depth", 4, 4, 7)), std::string::npos)
        << "on processors " << list;
  }
}

// The output without the perft time and speed lines, which differ from run to run.
std::string strip_timing(const std::string& out) {
  std::string kept;
  for (size_t at = 0; at < out.size();) {
    const size_t end = std::min(out.find('\n', at), out.size() - 1) + 1;
    const std::string line = out.substr(at, end - at);
    if (line.rfind("Time (ms) ", 0) != 0 && line.rfind("Nodes/second ", 0) != 0) kept += line;
    at = end;
  }
  return kept;
}

std::string with_line_ends(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// A session written with CR LF (as GUIs on Windows send it) or with lone CRs gives exactly
// the replies of the LF session: no CR in a move, a FEN, an option value or an echoed line.
TEST(LineEndSessions, GiveTheSameReplies) {
  const std::vector<std::string> session = {
      "setoption name UCI_Chess960 value true",
      "position fen 4k2r/8/8/8/8/8/4P3/R3K3 w Qk - 0 1 moves e2e4",
      "d",
      "no such command",
      "perft 2",
      "uci",
      "isready"};
  const EngineResult lf = run_engine(with_line_ends(session, "\n"), {}, TIMEOUT_MS);
  ASSERT_EQ(lf.exit_code, 0);
  EXPECT_NE(lf.out.find("\nUnknown command: no such command\n"), std::string::npos);
  EXPECT_NE(lf.out.find("Fen is: 4k2r/8/8/8/4P3/8/8/R3K3 b Ah - 0 1\n"), std::string::npos);
  EXPECT_EQ(lf.out.find('\r'), std::string::npos);
  for (const char* end : {"\r\n", "\r"}) {
    const EngineResult other = run_engine(with_line_ends(session, end), {}, TIMEOUT_MS);
    EXPECT_EQ(other.exit_code, 0);
    EXPECT_EQ(strip_timing(other.out), strip_timing(lf.out)) << (end[1] ? "CR LF" : "CR");
  }
}

// The engine answers a command ended by a lone CR while the input stays open.
TEST(LineEndSessions, CarriageReturnAloneEndsTheCommand) {
  EngineProcess engine;
  std::string line;
  ASSERT_TRUE(engine.read_line(line, TIMEOUT_MS));  // identification
  ASSERT_TRUE(engine.write("isready\r"));
  ASSERT_TRUE(engine.read_line(line, TIMEOUT_MS));
  EXPECT_EQ(line, "readyok");
  ASSERT_TRUE(engine.write("\nisready\r\n"));
  ASSERT_TRUE(engine.read_line(line, TIMEOUT_MS));
  EXPECT_EQ(line, "readyok");
  EXPECT_EQ(engine.finish("quit\r\n", TIMEOUT_MS).exit_code, 0);
}

}  // namespace
