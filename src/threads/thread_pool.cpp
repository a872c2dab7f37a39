// Thread pool: placeholder bodies until the pool's threads exist.
#include "threads/thread_pool.h"

ThreadPool Threads;
SearchSignals Signals;

void start_pool(const PoolEntryPoints&) {}
void stop_pool() {}
void wake(SearchThread&) {}
void arm_timer(int) {}
void set_active_count(int n) { Threads.active_count = n; }
void start_main_search() {}
void stop_search() {}
void wait_for_main_idle() {}
bool main_search_running() { return false; }
void park_until_stop() {}
void ponderhit() {}
void helper_loop(SearchThread&, SplitPoint*) {}
bool any_helper_free(const SearchThread&) { return false; }
bool cutoff_above(const SearchThread&) { return false; }
Value split(Position&, SearchFrame*, Value, Value, Value best_value, Depth, Move, int,
            MoveSelector*, int) {
  return best_value;
}
