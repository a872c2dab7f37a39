// The millisecond clocks: wall-clock milliseconds in a signed 32-bit integer that may wrap
// (only differences of two readings are meaningful; used for seeds), and a monotonic clock.
#pragma once

#include <cstdint>

int32_t now_ms();

// Milliseconds on a clock that never steps back (unlike the wall clock, which the system may
// set back or forward): the clock for timing searches, perft and the benchmark.
int64_t monotonic_ms();

// b - a, modulo 2^32.
inline int32_t elapsed_ms(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a));
}
