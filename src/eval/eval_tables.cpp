// Per-thread evaluation tables.
#include "eval/eval_tables.h"

// Keeps evaluation caches per thread; callers must pass an index within 0..THREAD_RECORDS.
EvalTables ThreadEvalTables[THREAD_RECORDS + 1];

void allocate_eval_tables(int thread_index) {
  ThreadEvalTables[thread_index].material_hash.allocate();
  ThreadEvalTables[thread_index].pawn_hash.allocate();
}
