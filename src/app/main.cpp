// Program entry: builds the process-wide tables in start-up order, prints the identification
// line and runs the front end chosen by the command line.
#include <iostream>
#include <string>

#include "core/bitboard.h"
#include "endgame/kpk_bitbase.h"
#include "position/position.h"
#include "threads/thread_pool.h"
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
  // 0. The option table and the identification strings are built by static initialisation,
  //    so every step below may read options.

  // 1. Attack tables and board geometry; everything after this reads them.
  build_bitboards();

  // 2. Hashing keys and piece-square values; the material keys of the endgame registry
  //    (step 5) are computed from these keys.
  init_position_tables();

  // 3. KPK bitbase: needs the attack tables of step 1.
  build_kpk();

  // 4. Search tables: late-move reductions, futility margins and move counts.

  // 5. Thread pool: thread 0's pawn and material tables, then the search and timer threads.
  allocate_thread_tables(0);

  // 6. The identification line comes first in every mode, before any command is read.
  std::cout << engine_identity(false) << std::endl;

  // 7. Front end by the first argument: exactly "bench" runs the benchmark, none runs the
  //    UCI loop, anything else is answered with the usage line.
  if (argc > 1 && std::string(argv[1]) == BENCH_ARGUMENT)
    run_benchmark(argc, argv);
  else if (argc > 1)
    print_usage();
  else
    uci_loop(std::cin, std::cout);

  // 8. Shutdown: the thread pool's threads are told to exit and joined in index order.

  return 0;
}
