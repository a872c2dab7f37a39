// Transposition table: one shared, lock-free table of 64-byte clusters of four 16-byte
// entries, remembering the best move, a bounded value with its depth and the static
// evaluation of positions searched before.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "core/types.h"

// The kind of a stored value; EXACT is the union of the two bound bits.
enum Bound : uint8_t { BOUND_NONE = 0, BOUND_UPPER = 1, BOUND_LOWER = 2, BOUND_EXACT = 3 };

// One remembered position. Value, depth, evaluation and margin are 16-bit; an entry that
// only carries an evaluation has value VALUE_NONE, bound NONE and depth NO_DEPTH.
struct TranspositionEntry {
  uint32_t key32;  // upper half of the position key; 0 in an empty slot
  uint16_t move;
  uint8_t bound;
  uint8_t generation;
  int16_t value;  // in table form: mate scores counted from this node
  int16_t depth;  // half-plies
  int16_t static_eval;
  int16_t eval_margin;

  bool has_lower() const { return (bound & BOUND_LOWER) != 0; }
  bool has_upper() const { return (bound & BOUND_UPPER) != 0; }
};
static_assert(sizeof(TranspositionEntry) == 16, "an entry is 16 bytes");

constexpr int CLUSTER_ENTRIES = 4;

// Four entries in one cache line. Each entry is kept as two relaxed 64-bit atomics, so a
// reader copies an entry in two loads and never sees a half-written word; the two words
// may still come from different writers, which the search tolerates (a table move is
// always checked for plausibility and legality before it is played).
struct alignas(64) TranspositionCluster {
  std::atomic<uint64_t> words[2 * CLUSTER_ENTRIES];
};
static_assert(sizeof(TranspositionCluster) == 64, "a cluster fills one cache line");

// The shared table. A key's low 32 bits pick its cluster, its high 32 bits identify the
// entry inside. Replacement: a matching or empty slot is reused; otherwise the entry of an
// older generation that is not exact goes first, then the shallowest (the earlier on ties).
// resize, clear and next_generation run only while no search thread uses the table.
//
// Page commit: the system hands out a new table's pages only when they are first written,
// and a search that writes them pays a page fault for each (tens of milliseconds for the
// first short search with a table of 128 MB). Committing touches every page, one 2 MB chunk
// at a time: an atomic add of zero to one word per page, which commits the page and leaves
// any entry intact, so that it may go on during a search. commit_in_background() hands the
// chunks to a thread of its own, commit_pages() does what is left on the calling thread,
// stop_commit() ends the background thread within one chunk. That thread keeps the normal
// priority: "setoption name Hash" and "quit" wait for it, and a thread that runs only on an
// idle processor made them wait for seconds while other work kept the processor busy. A
// resize leaves the new pages uncommitted; clear() commits them all.
class TranspositionTable {
 public:
  TranspositionTable() = default;
  TranspositionTable(const TranspositionTable&) = delete;
  TranspositionTable& operator=(const TranspositionTable&) = delete;
  ~TranspositionTable();

  // The largest power of two of clusters (at least 1024) that fits in the megabytes. The
  // same count keeps the contents; a failed allocation keeps the old table and returns false.
  bool resize(int megabytes);
  // Empties every slot.
  void clear();
  // Starts committing the pages on a background thread, unless one runs or none is left.
  void commit_in_background();
  // Commits the pages that the background thread has not reached yet, on the calling thread.
  void commit_pages();
  // Ends the background commit (before the storage goes, and at exit).
  void stop_commit();
  void next_generation() { generation_ = static_cast<uint8_t>(generation_ + 1); }

  // Copies the key's entry into entry (one copy per probe); false when there is none.
  bool probe(Key key, TranspositionEntry& entry) const;
  // Writes one entry; value is already in table form. A move of 0 keeps the move of a slot
  // that holds the same position.
  void store(Key key, Value value, Bound bound, Depth depth, Move move, Value static_eval,
             Value eval_margin);
  // Marks the key's entry, if still present, as belonging to the current search.
  void refresh(Key key);
  // Starts loading the key's cluster into the cache ahead of its probe, for writing: a
  // node that probes its entry stores into the same cluster when it is done, and a line
  // loaded only for reading while another processor holds a copy would need a second trip
  // to that processor at the store, which holds up the stores behind it.
  void prefetch(Key key) const {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm volatile("prefetchw %0" : : "m"(*reinterpret_cast<const char*>(cluster_of(key))));
#else
    __builtin_prefetch(cluster_of(key), 1);
#endif
  }

  uint32_t cluster_count() const { return cluster_count_; }
  const TranspositionCluster* clusters() const { return clusters_; }
  uint8_t generation() const { return generation_; }
  // The entries of the key's cluster, slot by slot (for tests and diagnostics).
  TranspositionEntry slot(Key key, int index) const;

 private:
  TranspositionCluster* cluster_of(Key key) const {
    return clusters_ + (static_cast<uint32_t>(key) & (cluster_count_ - 1));
  }

  // Touches the pages of the next chunk not taken yet; false when none is left.
  bool commit_next_chunk();

  TranspositionCluster* clusters_ = nullptr;
  void* storage_ = nullptr;  // the allocation that clusters_ lies in
  uint32_t cluster_count_ = 0;
  uint8_t generation_ = 0;
  // The background commit: chunks are taken in order by whoever commits next.
  std::thread committer_;
  std::atomic<bool> commit_stopping_{false};
  std::atomic<size_t> next_chunk_{0};
  size_t chunk_count_ = 0;
};

extern TranspositionTable Transpositions;

// Mate scores are stored as distances from the storing node and read back as distances
// from the root.
inline Value to_table_value(Value v, int ply) {
  return v >= VALUE_MATE_BOUND ? v + ply : v <= VALUE_MATED_BOUND ? v - ply : v;
}
inline Value from_table_value(Value v, int ply) {
  return v >= VALUE_MATE_BOUND ? v - ply : v <= VALUE_MATED_BOUND ? v + ply : v;
}
