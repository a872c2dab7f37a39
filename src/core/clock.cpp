// The millisecond clocks.
#include "core/clock.h"

#include <chrono>

int32_t now_ms() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // Going through unsigned types keeps the low 32 bits, so the reading wraps about every 49.7 days
  // instead of overflowing.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}

int64_t monotonic_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
