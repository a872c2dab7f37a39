// Search threads: one record per thread index, each owning its evaluation tables. The
// evaluation reaches the tables of the thread recorded in the Position.
#pragma once

#include "eval/material.h"
#include "eval/pawns.h"

constexpr int MAX_SEARCH_THREADS = 32;
constexpr int THREAD_RECORDS = MAX_SEARCH_THREADS + 1;  // the last record is the timer

// Per-thread state. The material and pawn tables are touched only by their owner.
struct SearchThread {
  MaterialInfoTable material_hash;
  PawnInfoTable pawn_hash;
};

struct ThreadPool {
  SearchThread threads[THREAD_RECORDS];
};

extern ThreadPool Threads;

// Allocates the evaluation tables of one thread (before its first search or evaluation).
void allocate_thread_tables(int index);
