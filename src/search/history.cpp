// History and gains.
#include "search/history.h"

// Stores the move statistics of all search threads and zeroes them with relaxed stores.
HistoryTable ThreadHistories[MAX_SEARCH_THREADS];
HistoryTable& History = ThreadHistories[0];

void HistoryTable::clear() {
  for (int p = 0; p < 16; ++p)
    for (int s = 0; s < 64; ++s) {
      history[p][s].store(0, std::memory_order_relaxed);
      gains[p][s].store(0, std::memory_order_relaxed);
    }
}

// The driver calls this before it sets the thread count, so every slot is cleared, active or not.
void clear_histories() {
  for (HistoryTable& table : ThreadHistories) table.clear();
}
