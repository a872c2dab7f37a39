// Engine start-up: the one place that knows the order in which the process-wide state is
// built.
//
// Process-wide state (built by / written by / read by, on which thread):
//   Options            static init / command loop ("setoption") / all, read at search start
//   Bitboard tables    build_bitboards, here / nobody after start-up / all threads
//   Keys, piece-square init_position_tables, here / nobody after start-up / all threads
//   KPK bitbase        build_kpk, here / nobody after start-up / the endgame functions
//   Endgame objects    static init / nobody (immutable) / all threads, through the registries
//   Eval weights       load_eval_weights / command loop before "eval", the search driver
//                      at each search start / every search thread
//   Search tables      build_search_tables, here / nobody after start-up / all threads
//   Transposition table resize_table, here, by the command loop between searches and by
//                      the driver at a search's start / every search thread, without locks
//   ThreadEvalTables   allocate_eval_tables: thread 0's here, helpers' when activated /
//                      the owning search thread only / the owning search thread only
//   Threads, Signals   start_pool, here / command thread, thread 0, helpers, timer through
//                      the pool's operations (atomics and state locks) / the same threads
//   Endgame tables     nothing at start-up; opened by the command loop ("SyzygyPath")
//                      between searches and by thread 0 when a search ends / every search
//                      thread (win/draw/loss), thread 0's driver at the root
//   Output lock,       static init / set_search_output (tests) / command loop and search
//   search output      threads
#include "app/startup.h"

#include "core/bitboard.h"
#include "core/options.h"
#include "endgame/kpk_bitbase.h"
#include "eval/eval_tables.h"
#include "position/position.h"
#include "search/driver.h"
#include "search/search.h"
#include "search/search_tables.h"
#include "search/time_manager.h"
#include "threads/thread_pool.h"

namespace {

bool started = false;

}  // namespace

void start_engine() {
  if (started) return;
  started = true;

  // 1. Attack tables and board geometry; everything after this reads them.
  build_bitboards();

  // 2. Hashing keys and piece-square values; the material keys under which thread 0's
  //    endgame registry files its evaluators (step 5) are computed from these keys.
  init_position_tables();

  // 3. KPK bitbase: probes the attack tables of step 1.
  build_kpk();

  // 4. Reductions, futility margins and move counts of the search, and the transposition
  //    table at the size of "Hash" (its pages are committed as the search fills them).
  build_search_tables();
  resize_table(option_value(OPTION_HASH));

  // 5. Thread 0 evaluates for the command loop ("eval") and for every search, so its
  //    tables exist before any command is read; then the pool's threads start, running
  //    the search driver, the split-point search and the clock poll.
  allocate_eval_tables(0);
  start_pool(PoolEntryPoints{&run_search, &split_point_search, &poll_clock, &clock_deadline});
}

void stop_engine() {
  if (!started) return;
  stop_pool();
  started = false;
}
