// SimpleHash: a fixed-size per-thread hash table of N entries (a power of two), indexed by
// the low 32 bits of a key. Storage is allocated once, zero-filled, and never shared.
// It comes zero-filled from the allocator, so a page of it costs nothing until a probe
// first touches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

template <typename Entry, int N>
class SimpleHash {
  static_assert((N & (N - 1)) == 0, "entry count must be a power of two");
  static_assert(std::is_trivially_copyable<Entry>::value, "entries live in zeroed storage");

 public:
  SimpleHash() = default;
  SimpleHash(const SimpleHash&) = delete;
  SimpleHash& operator=(const SimpleHash&) = delete;
  virtual ~SimpleHash() { std::free(storage_); }

  // Allocates the zero-filled entries once, aligned as the entry asks; ends the process
  // when memory is short.
  void allocate_entries() {
    if (entries_) return;
    // The allocator aligns to max_align_t; an entry that asks for more gets room to align.
    constexpr size_t slack = alignof(Entry) > alignof(std::max_align_t) ? alignof(Entry) : 0;
    const size_t bytes = sizeof(Entry) * N + slack;
    storage_ = std::calloc(1, bytes);
    if (!storage_) {
      std::fprintf(stderr, "Failed to allocate %zu bytes for hash table.\n", bytes);
      std::fflush(stderr);
      std::exit(1);
    }
    const uintptr_t address = reinterpret_cast<uintptr_t>(storage_);
    entries_ = reinterpret_cast<Entry*>((address + alignof(Entry) - 1) & ~(alignof(Entry) - 1));
  }

  // Zero-fills every entry again, so that no slot is a hit.
  void clear_entries() {
    if (entries_) std::memset(static_cast<void*>(entries_), 0, sizeof(Entry) * N);
  }

  bool allocated() const { return entries_ != nullptr; }
  Entry* slot(uint64_t key) const { return entries_ + (static_cast<uint32_t>(key) & (N - 1)); }

 private:
  void* storage_ = nullptr;
  Entry* entries_ = nullptr;
};
