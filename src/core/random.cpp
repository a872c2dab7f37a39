// Pseudo-random generator: seeding and the step function.
#include "core/random.h"

namespace {

constexpr uint64_t SEED_A = 0xF1EA5EED;
constexpr uint64_t SEED_BCD = 0xD4E12C77;
constexpr int WARM_UP_DRAWS = 73;

// k must lie in 1 to 63, since a shift by 64 is undefined.
inline uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

RandomGenerator::RandomGenerator() : a(SEED_A), b(SEED_BCD), c(SEED_BCD), d(SEED_BCD) {
  // The seeds are fixed, so every new generator yields the same sequence, starting after the
  // warm-up draws.
  for (int i = 0; i < WARM_UP_DRAWS; ++i) next_random();
}

uint64_t RandomGenerator::next_random() {
  const uint64_t e = a - rotl(b, 7);
  a = b ^ rotl(c, 13);
  b = c + rotl(d, 37);
  c = d + e;
  d = e + a;
  return d;
}
