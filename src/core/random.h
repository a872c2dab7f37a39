// Pseudo-random generator: the small fast 64-bit generator (rotations 7, 13, 37), seeded
// with fixed constants so that magics and hashing keys are the same on every run.
#pragma once

#include <cstdint>

struct RandomGenerator {
  uint64_t a, b, c, d;

  RandomGenerator();
  uint64_t next_random();
};
