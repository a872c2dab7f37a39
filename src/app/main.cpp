// Program entry: starts the engine, prints the identification line and runs the front end
// chosen by the command line (exactly "bench": the benchmark; none: the UCI loop; anything
// else: the usage line).
#include <iostream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "bench/benchmark.h"
#include "core/platform.h"
#include "uci/identity.h"
#include "uci/uci_loop.h"

namespace {

const char* const BENCH_ARGUMENT = "bench";

void print_usage() {
  std::cerr << "\nUsage: halcyra bench [hash size = 128] [threads = 1] "
            << "[limit = 12] [fen positions file = default] "
            << "[limited by depth, time, nodes or perft = depth]" << std::endl;
}

}  // namespace

int main(int argc, char* argv[]) {
  prepare_standard_streams();
  start_engine();

  // The identification line comes first in every mode, before any command is read.
  std::cout << engine_identity(false) << std::endl;

  int exit_code = 0;
  if (argc > 1 && std::string(argv[1]) == BENCH_ARGUMENT)
    exit_code = run_benchmark(std::vector<std::string>(argv + 2, argv + argc), std::cerr);
  else if (argc > 1)
    print_usage();
  else
    uci_loop(std::cin, std::cout);

  stop_engine();
  return exit_code;
}
