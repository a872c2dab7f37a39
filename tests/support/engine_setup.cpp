// Test start-up: the engine's own start-up routine, once, before any test runs.
#include <gtest/gtest.h>

#include "app/startup.h"

namespace {

class EngineTables : public ::testing::Environment {
 public:
  void SetUp() override { start_engine(); }
  void TearDown() override { stop_engine(); }
};

const ::testing::Environment* const engine_tables =
    ::testing::AddGlobalTestEnvironment(new EngineTables);

}  // namespace
