// Per-thread evaluation tables: each search thread's material and pawn hash tables, found
// through the thread index that the evaluated Position carries.
#pragma once

#include "eval/material.h"
#include "eval/pawns.h"

// The evaluation caches of one thread. Only the owning thread reads or writes them, so they
// need no lock; storage is made on first use by allocate_eval_tables.
struct EvalTables {
  MaterialInfoTable material_hash;
  PawnInfoTable pawn_hash;
};

// One record per thread index (the timer's record stays unallocated), and the command
// loop's at COMMAND_THREAD.
extern EvalTables ThreadEvalTables[THREAD_RECORDS + 1];

// Makes the tables of one thread if they do not exist yet (before its first evaluation).
void allocate_eval_tables(int thread_index);
