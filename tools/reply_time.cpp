// Reply-time benchmark: how long after "go movetime M" a UCI engine's "bestmove" arrives
// through a pipe, as a GUI sees it, minus M. Not a test: the figures depend on the machine.
//
//   halcyra_reply_time [-movetimes 1,10,100,...] [-repeat K] [-option Name=Value]...
//                      [-first N] ENGINE
//
// For each M the engine searches the first three benchmark positions in turn, K times in
// all, each "go" sent once "readyok" has answered an "isready" (so the engine is idle); the
// tool prints the median, the smallest and the largest reply time minus M, in milliseconds.
// -first N starts N fresh processes instead and compares the first "go movetime 10" of each
// (after "uci" and "isready", as a GUI starts) with the median of the next five.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/benchmark.h"
#include "engine_pipe.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int REPLY_GRACE_MS = 10000;  // a reply later than M plus this counts as none
constexpr int POSITIONS = 3;
constexpr int FIRST_MOVETIME = 10;
constexpr int LATER_SEARCHES = 5;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Reads lines until one starts with the word; false after timeout_ms or at end of output.
bool wait_for(Engine& engine, const std::string& word, int timeout_ms) {
  std::string line;
  return engine.wait_for(word, line, Clock::now() + std::chrono::milliseconds(timeout_ms));
}

// The time from sending "go movetime M" to reading "bestmove", minus M; a negative number
// beyond -M when no answer came.
double movetime_overshoot(Engine& engine, int movetime, int position) {
  engine.send("position fen " + std::string(BenchPositions[position % POSITIONS]));
  engine.send("isready");
  if (!wait_for(engine, "readyok", REPLY_GRACE_MS)) return -1e9;
  const Clock::time_point sent = Clock::now();
  engine.send("go movetime " + std::to_string(movetime));
  if (!wait_for(engine, "bestmove", movetime + REPLY_GRACE_MS)) return -1e9;
  return ms_since(sent) - movetime;
}

bool start_engine(Engine& engine, const std::string& path,
                  const std::vector<std::string>& options) {
  if (!engine.start(path)) return false;
  engine.send("uci");
  if (!wait_for(engine, "uciok", REPLY_GRACE_MS)) return false;
  for (const std::string& o : options) {
    const size_t eq = o.find('=');
    engine.send("setoption name " + o.substr(0, eq) +
                (eq == std::string::npos ? "" : " value " + o.substr(eq + 1)));
  }
  engine.send("isready");
  return wait_for(engine, "readyok", REPLY_GRACE_MS);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

int usage() {
  std::cerr << "usage: halcyra_reply_time [-movetimes 1,10,100] [-repeat K] "
               "[-option Name=Value]... [-first N] ENGINE\n";
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  signal(SIGPIPE, SIG_IGN);
  std::vector<int> movetimes = {1, 2, 5, 10, 20, 50, 100, 300, 1000};
  std::vector<std::string> options;
  int repeat = 9, first = 0;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-movetimes" && i + 1 < argc) {
      movetimes.clear();
      std::istringstream list(argv[++i]);
      for (std::string m; std::getline(list, m, ',');) movetimes.push_back(std::atoi(m.c_str()));
    } else if (a == "-repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (a == "-option" && i + 1 < argc) {
      options.push_back(argv[++i]);
    } else if (a == "-first" && i + 1 < argc) {
      first = std::max(1, std::atoi(argv[++i]));
    } else if (!a.empty() && a[0] != '-' && path.empty()) {
      path = a;
    } else {
      return usage();
    }
  }
  if (path.empty()) return usage();

  if (first > 0) {
    std::vector<double> firsts, laters;
    for (int p = 0; p < first; ++p) {
      Engine engine;
      if (!start_engine(engine, path, options)) return 1;
      firsts.push_back(movetime_overshoot(engine, FIRST_MOVETIME, p));
      std::vector<double> later;
      for (int i = 1; i <= LATER_SEARCHES; ++i)
        later.push_back(movetime_overshoot(engine, FIRST_MOVETIME, p + i));
      laters.push_back(median(later));
    }
    std::printf(
        "go movetime %d, %d processes: first search %+.2f ms (median; max %+.2f), "
        "later searches %+.2f ms (median of the medians)\n",
        FIRST_MOVETIME, first, median(firsts), *std::max_element(firsts.begin(), firsts.end()),
        median(laters));
    return 0;
  }

  Engine engine;
  if (!start_engine(engine, path, options)) return 1;
  movetime_overshoot(engine, FIRST_MOVETIME, 0);  // the process's first search is not measured
  std::printf("%8s %8s %10s %10s %10s\n", "M (ms)", "samples", "median", "min", "max");
  for (const int m : movetimes) {
    std::vector<double> over;
    for (int i = 0; i < repeat; ++i) over.push_back(movetime_overshoot(engine, m, i));
    std::printf("%8d %8d %+10.2f %+10.2f %+10.2f\n", m, repeat, median(over),
                *std::min_element(over.begin(), over.end()),
                *std::max_element(over.begin(), over.end()));
    std::fflush(stdout);
  }
  return 0;
}
