// Test start-up: builds the engine's global tables once, in the program's start-up order,
// before any test runs.
#include <gtest/gtest.h>

#include "core/bitboard.h"
#include "endgame/kpk_bitbase.h"
#include "position/position.h"

namespace {

class EngineTables : public ::testing::Environment {
 public:
  void SetUp() override {
    build_bitboards();
    init_position_tables();
    build_kpk();
  }
};

const ::testing::Environment* const engine_tables =
    ::testing::AddGlobalTestEnvironment(new EngineTables);

}  // namespace
