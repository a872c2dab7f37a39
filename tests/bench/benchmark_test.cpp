// Benchmark: the perft kind over the built-in positions, the FEN file's bad lines, refused
// arguments, and the speed figure.
#include "bench/benchmark.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/options.h"
#include "core/output.h"

namespace {

// The options the benchmark sets, restored after each test.
class Benchmark : public ::testing::Test {
 protected:
  // The values are kept as text in the order of SET_BY_BENCH, which TearDown relies on to pair
  // them by index.
  void SetUp() override {
    for (const char* name : SET_BY_BENCH) saved_.push_back(option_text(name));
  }
  // Runs after a failed ASSERT too, as that leaves just the test body, so a broken test does not
  // change the options of the next.
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) option(SET_BY_BENCH[i]).assign(saved_[i]);
  }

  // The arguments follow the order of the bench command: hash size, threads, limit, FEN file,
  // kind. report is replaced, not extended.
  static int run(const std::vector<std::string>& args, std::string& report) {
    std::ostringstream text;
    const int code = run_benchmark(args, text);
    report = text.str();
    return code;
  }

  static std::string write_file(const std::string& name, const std::string& content) {
    const std::string path = ::testing::TempDir() + name;
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // its path is returned. Binary mode keeps the "\r\n" of the content as written.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

 private:
  static constexpr const char* SET_BY_BENCH[] = {OPTION_HASH, OPTION_THREADS, OPTION_OWN_BOOK};
  std::vector<std::string> saved_;
};

// The leaf counts of the "Perft" lines, in order.
std::vector<long long> perft_counts(const std::string& report) {
  std::vector<long long> counts;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    // The 13 below is the length of this text; the two have to change together.
    const size_t at = line.find(" leaf nodes: ");
    if (line.rfind("Perft ", 0) == 0 && at != std::string::npos)
      counts.push_back(std::stoll(line.substr(at + 13)));
  }
  return counts;
}

long long total_of(const std::string& report) {
  // The 18 below is the length of this text. A report without it gives -1, which no node count can
  // equal.
  const size_t at = report.find("Nodes searched  : ");
  return at == std::string::npos ? -1 : std::stoll(report.substr(at + 18));
}

// The first two built-in positions are the start position and the well-known middle-game
// perft position, whose depth-3 counts are published.
TEST_F(Benchmark, PerftKindCountsEveryBuiltInPosition) {
  std::string report;
  ASSERT_EQ(run({"64", "2", "3", "default", "perft"}, report), 0);
  const std::vector<long long> counts = perft_counts(report);
  ASSERT_EQ(counts.size(), 16u);
  EXPECT_EQ(counts[0], 8902);
  EXPECT_EQ(counts[1], 97862);
  long long sum = 0;
  for (long long c : counts) sum += c;
  EXPECT_EQ(total_of(report), sum);
  for (int i = 1; i <= 16; ++i)
    EXPECT_NE(report.find("\nPosition: " + std::to_string(i) + "/16\n"), std::string::npos) << i;
  EXPECT_EQ(option_text(OPTION_HASH), "64");
  EXPECT_EQ(option_text(OPTION_THREADS), "2");
  EXPECT_EQ(option_text(OPTION_OWN_BOOK), "false");
}

// Blank lines, lines of blanks, a lone carriage return and Windows line ends are no
// positions; a FEN the engine refuses is named and skipped.
TEST_F(Benchmark, FenFileSkipsBlankAndRefusedLines) {
  const std::string path =
      write_file("bench_fens.txt",
                 "\n   \n\r\n8/8/8/8/8/8/8/8 w - - 0 1\r\n"
                 "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\r\n\t\n"
                 "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10");
  std::string report;
  ASSERT_EQ(run({"16", "1", "2", path, "perft"}, report), 0);
  EXPECT_EQ(perft_counts(report), (std::vector<long long>{400, 2039}));
  EXPECT_NE(report.find("\nPosition: 2/2\n"), std::string::npos);
  EXPECT_EQ(report.find("/3\n"), std::string::npos);
  EXPECT_NE(report.find("Skipping line 4 of " + path + ": "), std::string::npos) << report;
  EXPECT_EQ(total_of(report), 2439);
}

struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  std::string message;  // the whole report: one line
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// Benchmark already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class BenchmarkRefusal : public Benchmark, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(BenchmarkRefusal, EndsWithOneLineAndExitCodeOne) {
  const RefusalCase& c = GetParam();
  std::string report;
  EXPECT_EQ(run(c.args, report), 1);
  EXPECT_EQ(report, c.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BenchmarkRefusal,
    ::testing::Values(RefusalCase{"perft_zero",
                                  {"16", "1", "0", "default", "perft"},
                                  "Perft depth must be 1 to 100, not 0"},
                      RefusalCase{"perft_negative",
                                  {"16", "1", "-2", "default", "perft"},
                                  "Perft depth must be 1 to 100, not -2"},
                      RefusalCase{"perft_no_number",
                                  {"16", "1", "deep", "default", "perft"},
                                  "Perft depth must be 1 to 100, not deep"},
                      RefusalCase{"perft_too_deep",
                                  {"16", "1", "101", "default", "perft"},
                                  "Perft depth must be 1 to 100, not 101"},
                      RefusalCase{"missing_file",
                                  {"16", "1", "1", "/no/such/dir/fens.txt", "perft"},
                                  "Unable to open file /no/such/dir/fens.txt"}),
    [](const ::testing::TestParamInfo<RefusalCase>& row) { return std::string(row.param.name); });

// Values the options refuse leave them as they were.
TEST_F(Benchmark, RefusedOptionValuesAreKept) {
  // The option listing gives Hash a minimum of 4 and Threads a maximum of 32, so 2 and 33 are
  // refused. The run still returns 0, and the values set here stay.
  option(OPTION_HASH).assign("32");
  option(OPTION_THREADS).assign("3");
  std::string report;
  ASSERT_EQ(run({"2", "33", "1", "default", "perft"}, report), 0);
  EXPECT_EQ(option_text(OPTION_HASH), "32");
  EXPECT_EQ(option_text(OPTION_THREADS), "3");
}

TEST(BenchmarkSpeed, NodesPerSecond) {
  // In {3, 7, 428} the quotient 3000 / 7 is cut, not rounded. With 0 ms the node count itself is
  // expected, and ten billion nodes need more than 32 bits.
  const struct {
    int64_t nodes;
    int32_t ms;
    int64_t nps;
  } cases[] = {
      {1000, 0, 1000}, {1000, 500, 2000}, {0, 0, 0}, {3, 7, 428}, {10000000000, 1000, 10000000000}};
  for (const auto& c : cases)
    EXPECT_EQ(nodes_per_second(c.nodes, c.ms), c.nps) << c.nodes << " " << c.ms;
}

}  // namespace

// The search is deterministic on one thread: a short benchmark counts the recorded total.
TEST_F(Benchmark, OneThreadSearchCountsTheRecordedNodes) {
  std::ifstream file(std::string(HALCYRA_TEST_DATA) + "/bench-nodes.txt");
  std::string line;
  // Stops at the first line that holds data. If the file cannot be opened, line stays empty and
  // the assertion below fails.
  while (std::getline(file, line) && (line.empty() || line[0] == '#')) {
  }
  std::istringstream fields(line);
  std::string hash, threads, depth;
  long long expected = -1;
  ASSERT_TRUE(fields >> hash >> threads >> depth >> expected) << line;

  std::ostringstream searches;
  std::ostream& previous = search_output();
  set_search_output(searches);
  std::string report;
  // File and kind are left out, so the defaults of the usage text apply: the built-in positions,
  // limited by depth.
  const int code = run({hash, threads, depth}, report);
  // Must come before the assertion: a fatal failure leaves the test, and searches is a local
  // stream that would be gone while still set as the output.
  set_search_output(previous);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(total_of(report), expected) << "bench " << hash << " " << threads << " " << depth;
}
