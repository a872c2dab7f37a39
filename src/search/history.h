// History and gains: two statistics per coloured piece and destination square, learnt during
// one search and cleared before the next.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/types.h"

// Bound on the magnitude of a history entry: an update that would reach it is dropped.
constexpr int HISTORY_LIMIT = 2000;

// The history scores are shared by every search thread without a lock: each thread orders
// its moves with what all have learnt. The gains are raised at every node, so each search
// thread keeps its own: one table written by all would bounce its cache lines between the
// processors at that rate. Entries are relaxed atomics: a lost or mixed update between
// threads only changes move ordering, never the correctness of a result, and no read is
// ever torn.
//   history: rewards quiet moves that caused a beta cut-off, penalises the quiet moves
//            tried before them; orders quiet moves and evasions.
//   gains:   the largest improvement of the static evaluation that a quiet move of the
//            piece to the square has produced; added to the futility estimate.
struct alignas(64) HistoryTable {
  std::atomic<int32_t> history[16][64];
  std::atomic<int32_t> gains[16][64];

  void clear();
  int32_t value(Piece p, Square to) const { return history[p][to].load(std::memory_order_relaxed); }
  // Adds bonus unless the entry would leave (-HISTORY_LIMIT, HISTORY_LIMIT).
  void add(Piece p, Square to, int32_t bonus) {
    const int32_t v = value(p, to) + bonus;
    if (v > -HISTORY_LIMIT && v < HISTORY_LIMIT) history[p][to].store(v, std::memory_order_relaxed);
  }
  int32_t gain(Piece p, Square to) const { return gains[p][to].load(std::memory_order_relaxed); }
  // The gain decays by one unless delta is larger.
  void raise_gain(Piece p, Square to, int32_t delta) {
    const int32_t decayed = gain(p, to) - 1;
    gains[p][to].store(delta > decayed ? delta : decayed, std::memory_order_relaxed);
  }
};

// One table per search thread: of thread i's only the gains are used, except that thread
// 0's (History) holds the history scores every thread shares. The search driver clears
// them all when a search starts.
extern HistoryTable ThreadHistories[MAX_SEARCH_THREADS];
extern HistoryTable& History;

// The gains of search thread i.
inline HistoryTable& gains_of(int thread) { return ThreadHistories[thread]; }
void clear_histories();
