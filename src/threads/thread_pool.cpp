// Search threads: the process-wide pool of thread records.
#include "threads/thread_pool.h"

ThreadPool Threads;

void allocate_thread_tables(int index) {
  Threads.threads[index].material_hash.allocate();
  Threads.threads[index].pawn_hash.allocate();
}
