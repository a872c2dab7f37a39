// SimpleHash: a fixed-size per-thread hash table of N entries (a power of two), indexed by
// the low 32 bits of a key. Storage is allocated once, zero-filled, and never shared.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

template <typename Entry, int N>
class SimpleHash {
  static_assert((N & (N - 1)) == 0, "entry count must be a power of two");

 public:
  SimpleHash() = default;
  SimpleHash(const SimpleHash&) = delete;
  SimpleHash& operator=(const SimpleHash&) = delete;
  virtual ~SimpleHash() { delete[] entries_; }

  // Allocates and zero-fills the entries once; ends the process when memory is short.
  void allocate_entries() {
    if (entries_) return;
    entries_ = new (std::nothrow) Entry[N];
    if (!entries_) {
      std::fprintf(stderr, "Failed to allocate %zu bytes for hash table.\n", sizeof(Entry) * N);
      std::fflush(stderr);
      std::exit(1);
    }
    std::memset(static_cast<void*>(entries_), 0, sizeof(Entry) * N);
  }

  // Zero-fills every entry again, so that no slot is a hit.
  void clear_entries() {
    if (entries_) std::memset(static_cast<void*>(entries_), 0, sizeof(Entry) * N);
  }

  bool allocated() const { return entries_ != nullptr; }
  Entry* slot(uint64_t key) const { return entries_ + (static_cast<uint32_t>(key) & (N - 1)); }

 private:
  Entry* entries_ = nullptr;
};
