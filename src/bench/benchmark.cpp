// Benchmark: the built-in positions, the FEN file reader, the search and perft kinds and
// the totals.
#include "bench/benchmark.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <ostream>
#include <sstream>

#include "bench/perft.h"
#include "core/clock.h"
#include "core/options.h"
#include "core/output.h"
#include "core/search_limits.h"
#include "position/position.h"
#include "search/driver.h"
#include "threads/thread_pool.h"

// clang-format off
const char* const BenchPositions[16] = {
  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10",
  "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 11",
  "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
  "rq3rk1/ppp2ppp/1bnpb3/3N2B1/3NP3/7P/PPPQ1PP1/2KR3R w - - 7 14",
  "r1bq1r1k/1pp1n1pp/1p1p4/4p2Q/4Pp2/1BNP4/PPP2PPP/3R1RK1 w - - 2 14",
  "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15",
  "r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w kq - 0 13",
  "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16",
  "4r1k1/r1q2ppp/ppp2n2/4P3/5Rb1/1N1BQ3/PPP3PP/R5K1 w - - 1 17",
  "2rqkb1r/ppp2p2/2npb1p1/1N1Nn2p/2P1PP2/8/PP2B1PP/R1BQK2R b KQ - 0 11",
  "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16",
  "3r1rk1/p5pp/bpp1pp2/8/q1PP1P2/b3P3/P2NQRPP/1R2B1K1 b - - 6 22",
  "r1q2rk1/2p1bppp/2Pp4/p6b/Q1PNp3/4B3/PP1R1PPP/2K4R w - - 2 18",
  "4k2r/1pb2ppp/1p2p3/1R1p4/3P4/2r1PN2/P4PPP/1R4K1 b - - 3 22",
  "3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b - - 4 26",
};
// clang-format on

namespace {

const char* const ARGUMENT_DEFAULTS[5] = {"128", "1", "12", "default", "depth"};
constexpr int64_t MS_PER_SECOND = 1000;
constexpr int32_t MAX_BENCH_DEPTH = PLY_LIMIT;

// The FENs of a file, one per line: blank lines (or blanks, or a lone carriage return) are
// skipped, and so is a FEN that "position" would refuse, with its reason on report.
bool read_fen_file(const std::string& name, std::vector<std::string>& fens, std::ostream& report) {
  std::ifstream file(name);
  if (!file) {
    write_line(report, "Unable to open file " + name);
    return false;
  }
  int number = 0;
  for (std::string line; std::getline(file, line);) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const FenProblem problem = check_fen(line);
    if (problem != FEN_OK) {
      write_line(report, "Skipping line " + std::to_string(number) + " of " + name + ": " +
                             text_of_fen_problem(problem));
      continue;
    }
    fens.push_back(line);
  }
  return true;
}

// The search limit of the benchmark's kind, kept within what "go" would accept.
SearchLimits limits_of(const std::string& kind, int32_t limit) {
  SearchLimits limits;
  if (kind == "time")
    limits.movetime = static_cast<int32_t>(
        std::clamp<int64_t>(limit * MS_PER_SECOND, 1, std::numeric_limits<int32_t>::max()));
  else if (kind == "nodes")
    limits.nodes = std::max(limit, 1);
  else
    limits.depth = std::clamp(limit, 1, MAX_BENCH_DEPTH);
  return limits;
}

}  // namespace

int run_benchmark(const std::vector<std::string>& args, std::ostream& report) {
  std::string arg[5];
  for (int i = 0; i < 5; ++i)
    arg[i] = i < static_cast<int>(args.size()) ? args[i] : ARGUMENT_DEFAULTS[i];
  const std::string& fen_source = arg[3];
  const std::string& kind = arg[4];
  const int32_t limit = static_cast<int32_t>(std::atoi(arg[2].c_str()));

  // 1. Options, as "setoption" would set them: a refused value keeps the previous one.
  option(OPTION_HASH).assign(arg[0]);
  option(OPTION_THREADS).assign(arg[1]);
  option(OPTION_OWN_BOOK).assign("false");
  if (kind == "perft" && (limit < 1 || limit > MAX_BENCH_DEPTH)) {
    write_line(report,
               "Perft depth must be 1 to " + std::to_string(MAX_BENCH_DEPTH) + ", not " + arg[2]);
    return 1;
  }
  const SearchLimits limits = limits_of(kind, limit);

  // 2. The positions.
  std::vector<std::string> fens;
  if (fen_source == "default")
    fens.assign(std::begin(BenchPositions), std::end(BenchPositions));
  else if (!read_fen_file(fen_source, fens, report))
    return 1;

  // 3. Search or count each position in turn; the table and the search state carry over
  //    from one position to the next, but the table starts empty, so that one thread counts
  //    the same nodes whatever the process searched before.
  wait_for_main_idle();
  resize_table(option_value(OPTION_HASH));
  clear_table();
  const int64_t start = monotonic_ms();
  int64_t total = 0;
  Position pos;
  for (size_t i = 0; i < fens.size(); ++i) {
    pos.set_from_fen(fens[i], false);
    write_line(report, "\nPosition: " + std::to_string(i + 1) + "/" + std::to_string(fens.size()));
    if (kind == "perft") {
      const int64_t leaves = perft(pos, limit * DEPTH_PER_PLY);
      write_line(report,
                 "\nPerft " + std::to_string(limit) + " leaf nodes: " + std::to_string(leaves));
      total += leaves;
    } else {
      begin_search(pos, limits, SearchMoves());
      wait_for_main_idle();
      total += static_cast<int64_t>(last_search_nodes());
    }
  }
  const int32_t elapsed = static_cast<int32_t>(monotonic_ms() - start);

  std::ostringstream summary;
  summary << "\n===========================\nTotal time (ms) : " << elapsed
          << "\nNodes searched  : " << total
          << "\nNodes/second    : " << nodes_per_second(total, elapsed);
  write_line(report, summary.str());
  return 0;
}

// Integer arithmetic gives the same figure on every processor: a 32-bit x87 build computes
// nodes / (0.001 * ms) in extended precision and truncates 2000 to 1999. Splitting the
// quotient keeps nodes * 1000 from overflowing.
int64_t nodes_per_second(int64_t nodes, int64_t elapsed_ms) {
  if (elapsed_ms <= 0) return nodes;
  return nodes / elapsed_ms * MS_PER_SECOND + nodes % elapsed_ms * MS_PER_SECOND / elapsed_ms;
}
