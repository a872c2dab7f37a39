// Program entry: starts the engine, prints the identification line and runs the front end
// chosen by the command line (exactly "bench": the benchmark; none: the UCI loop; anything
// else: the usage line).
#include <iostream>
#include <string>

#include "app/startup.h"
#include "uci/identity.h"
#include "uci/uci_loop.h"

namespace {

const char* const BENCH_ARGUMENT = "bench";

// The benchmark over the built-in or a given set of positions; arguments as on the
// command line.
void run_benchmark([[maybe_unused]] int argc, [[maybe_unused]] char* argv[]) {
  std::cerr << "info string benchmark not available yet" << std::endl;
}

void print_usage() {
  std::cerr << "\nUsage: halcyra bench [hash size = 128] [threads = 1] "
            << "[limit = 12] [fen positions file = default] "
            << "[limited by depth, time, nodes or perft = depth]" << std::endl;
}

}  // namespace

int main(int argc, char* argv[]) {
  start_engine();

  // The identification line comes first in every mode, before any command is read.
  std::cout << engine_identity(false) << std::endl;

  if (argc > 1 && std::string(argv[1]) == BENCH_ARGUMENT)
    run_benchmark(argc, argv);
  else if (argc > 1)
    print_usage();
  else
    uci_loop(std::cin, std::cout);

  stop_engine();
  return 0;
}
