// Clock play through the match tool: a few fast games between two engine processes, the
// clocks kept by the tool; no reply may come after its clock has run out.
#include <gtest/gtest.h>

#include <string>

#include "app/engine_process.h"

namespace {

TEST(ClockPlay, SlowFastGamesLoseNoTime) {
  int status = -1;
  const std::string report = run_shell(std::string(HALCYRA_MATCH) +
                                           " -games 4 -tc 1+0.01 -ponder -quiet"
                                           " -option Threads=1 -option Hash=16 " +
                                           HALCYRA_BINARY,
                                       status);
  EXPECT_EQ(status, 0) << report;
  EXPECT_NE(report.find("Games: 4\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Losses on time: 0\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Illegal moves: 0\n"), std::string::npos) << report;
  EXPECT_NE(report.find("No reply: 0\n"), std::string::npos) << report;
}

}  // namespace
