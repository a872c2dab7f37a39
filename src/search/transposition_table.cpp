// Transposition table.
#include "search/transposition_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#endif

TranspositionTable Transpositions;

namespace {

constexpr uint32_t MIN_CLUSTERS = 1024;
constexpr uint64_t BYTES_PER_MEGABYTE = 1ULL << 20;
constexpr uintptr_t CLUSTER_ALIGNMENT = 64;
// Tables of at least one large page start on a large-page boundary, so that the system can
// back them with 2 MB pages: a probe then rarely misses the address-translation cache,
// which with 4 KB pages costs a page walk on nearly every probe of a big table.
constexpr uintptr_t LARGE_PAGE_BYTES = uintptr_t(2) << 20;
// The page commit touches one word per small page, a large page's worth at a time.
constexpr size_t SMALL_PAGE_BYTES = 4096;
constexpr size_t COMMIT_CHUNK_BYTES = LARGE_PAGE_BYTES;
constexpr size_t CLUSTERS_PER_PAGE = SMALL_PAGE_BYTES / sizeof(TranspositionCluster);
constexpr size_t CLUSTERS_PER_CHUNK = COMMIT_CHUNK_BYTES / sizeof(TranspositionCluster);

TranspositionEntry load_entry(const TranspositionCluster& c, int i) {
  const uint64_t words[2] = {c.words[2 * i].load(std::memory_order_relaxed),
                             c.words[2 * i + 1].load(std::memory_order_relaxed)};
  TranspositionEntry e;
  std::memcpy(&e, words, sizeof(e));
  return e;
}

void save_entry(TranspositionCluster& c, int i, const TranspositionEntry& e) {
  uint64_t words[2];
  std::memcpy(words, &e, sizeof(e));
  c.words[2 * i].store(words[0], std::memory_order_relaxed);
  c.words[2 * i + 1].store(words[1], std::memory_order_relaxed);
}

// The key half kept in the first word of an entry.
uint32_t key_of_word(uint64_t word) {
  TranspositionEntry e{};
  std::memcpy(&e, &word, sizeof(word));
  return e.key32;
}

// The fields of an entry's first word (key, move, bound, generation); the rest stays zero.
TranspositionEntry head_of_word(uint64_t word) {
  TranspositionEntry e{};
  std::memcpy(&e, &word, sizeof(word));
  return e;
}

// The depth kept in the second word of an entry.
int16_t depth_of_word(uint64_t word) {
  TranspositionEntry e{};
  std::memcpy(reinterpret_cast<char*>(&e) + sizeof(word), &word, sizeof(word));
  return e.depth;
}

}  // namespace

TranspositionTable::~TranspositionTable() {
  stop_commit();
  std::free(storage_);
}

bool TranspositionTable::resize(int megabytes) {
  const uint64_t budget = uint64_t(megabytes > 0 ? megabytes : 0) * BYTES_PER_MEGABYTE;
  uint64_t count = MIN_CLUSTERS;
  while (2 * count * sizeof(TranspositionCluster) <= budget) count *= 2;
  if (count == cluster_count_) return true;
  stop_commit();

  // calloc hands out zeroed pages that the system commits only when they are first
  // written, so a large table costs little until the search fills it. The extra space lets
  // the clusters start on a 64-byte boundary, or on a large-page boundary for a big table.
  const size_t bytes = size_t(count) * sizeof(TranspositionCluster);
  const uintptr_t alignment = bytes >= LARGE_PAGE_BYTES ? LARGE_PAGE_BYTES : CLUSTER_ALIGNMENT;
  void* storage = std::calloc(1, bytes + alignment);
  if (!storage) return false;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(storage) + alignment - 1) & ~(alignment - 1);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only advice: where large pages are off or short the table works on small pages.
  if (alignment == LARGE_PAGE_BYTES) madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);
#endif

  std::free(storage_);
  storage_ = storage;
  // The clusters are plain atomics with trivial construction; the zeroed bytes are empty
  // slots.
  clusters_ = reinterpret_cast<TranspositionCluster*>(start);
  cluster_count_ = static_cast<uint32_t>(count);
  chunk_count_ = (size_t(count) + CLUSTERS_PER_CHUNK - 1) / CLUSTERS_PER_CHUNK;
  next_chunk_ = 0;
  return true;
}

void TranspositionTable::clear() {
  // Writing every slot commits every page: the background commit has nothing left to do.
  stop_commit();
  next_chunk_ = chunk_count_;
  if (clusters_)
    std::memset(static_cast<void*>(clusters_), 0,
                size_t(cluster_count_) * sizeof(TranspositionCluster));
}

void TranspositionTable::commit_pages() {
  while (commit_next_chunk()) {
  }
}

void TranspositionTable::stop_commit() {
  if (!committer_.joinable()) return;
  commit_stopping_ = true;
  committer_.join();
  commit_stopping_ = false;
}

bool TranspositionTable::commit_next_chunk() {
  const size_t chunk = next_chunk_.fetch_add(1);
  if (chunk >= chunk_count_) return false;
  const size_t first = chunk * CLUSTERS_PER_CHUNK;
  const size_t last = std::min<size_t>(first + CLUSTERS_PER_CHUNK, cluster_count_);
  for (size_t c = first; c < last; c += CLUSTERS_PER_PAGE)
    clusters_[c].words[0].fetch_add(0, std::memory_order_relaxed);
  return true;
}

void TranspositionTable::commit_in_background() {
  if (committer_.joinable() || next_chunk_ >= chunk_count_) return;
  try {
    committer_ = std::thread([this] {
      while (!commit_stopping_ && commit_next_chunk()) {
      }
    });
  } catch (const std::system_error&) {
    // Without a thread the pages are committed by commit_pages, or by the search.
  }
}

bool TranspositionTable::probe(Key key, TranspositionEntry& entry) const {
  const TranspositionCluster& c = *cluster_of(key);
  const uint32_t k32 = static_cast<uint32_t>(key >> 32);
  for (int i = 0; i < CLUSTER_ENTRIES; ++i)
    if (key_of_word(c.words[2 * i].load(std::memory_order_relaxed)) == k32) {
      entry = load_entry(c, i);
      return entry.key32 == k32;
    }
  return false;
}

void TranspositionTable::store(Key key, Value value, Bound bound, Depth depth, Move move,
                               Value static_eval, Value eval_margin) {
  TranspositionCluster& cluster = *cluster_of(key);
  const uint32_t k32 = static_cast<uint32_t>(key >> 32);

  TranspositionEntry e;
  e.key32 = k32;
  e.move = static_cast<uint16_t>(move);
  e.bound = bound;
  e.generation = generation_;
  e.value = static_cast<int16_t>(value);
  e.depth = static_cast<int16_t>(depth);
  e.static_eval = static_cast<int16_t>(static_eval);
  e.eval_margin = static_cast<int16_t>(eval_margin);

  // 1. The same position or an empty slot is overwritten in place. Key, move, bound and
  //    generation share an entry's first word, so the search for the slot reads only those.
  TranspositionEntry heads[CLUSTER_ENTRIES];
  for (int i = 0; i < CLUSTER_ENTRIES; ++i) {
    heads[i] = head_of_word(cluster.words[2 * i].load(std::memory_order_relaxed));
    if (heads[i].key32 == 0 || heads[i].key32 == k32) {
      if (move == NO_MOVE) e.move = heads[i].move;
      save_entry(cluster, i, e);
      return;
    }
  }

  // 2. Otherwise an entry of an older search that is not exact goes first, then the
  //    shallowest; on equal terms the earlier slot stays the victim.
  int16_t depths[CLUSTER_ENTRIES];
  for (int i = 0; i < CLUSTER_ENTRIES; ++i)
    depths[i] = depth_of_word(cluster.words[2 * i + 1].load(std::memory_order_relaxed));
  int victim = 0;
  for (int i = 1; i < CLUSTER_ENTRIES; ++i) {
    const int a = heads[victim].generation == generation_ ? 2 : 0;
    const int b = heads[i].generation == generation_ || heads[i].bound == BOUND_EXACT ? -2 : 0;
    const int c = depths[i] < depths[victim] ? 1 : 0;
    if (a + b + c > 0) victim = i;
  }
  save_entry(cluster, victim, e);
}

void TranspositionTable::refresh(Key key) {
  TranspositionCluster& c = *cluster_of(key);
  const uint32_t k32 = static_cast<uint32_t>(key >> 32);
  for (int i = 0; i < CLUSTER_ENTRIES; ++i) {
    // Key, move, bound and generation share the first word; only that word is rewritten.
    TranspositionEntry e = head_of_word(c.words[2 * i].load(std::memory_order_relaxed));
    if (e.key32 != k32) continue;
    // An entry of this search already carries its generation: rewriting the word would only
    // dirty the cache line, which then costs a write-back when it leaves the cache.
    if (e.generation == generation_) return;
    e.generation = generation_;
    uint64_t updated;
    std::memcpy(&updated, &e, sizeof(updated));
    c.words[2 * i].store(updated, std::memory_order_relaxed);
    return;
  }
}

TranspositionEntry TranspositionTable::slot(Key key, int index) const {
  return load_entry(*cluster_of(key), index);
}
