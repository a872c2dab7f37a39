// Clock play through the match tool: a few fast games between two engine processes, the
// clocks kept by the tool; no reply may come after its clock has run out.
#include <gtest/gtest.h>

#include <string>

#include "app/engine_process.h"

namespace {

// Plays a match with the tool's arguments and expects every game to end over the board.
void expect_clean_match(const std::string& arguments, int games) {
  int status = -1;
  const std::string report =
      run_shell(std::string(HALCYRA_MATCH) + " -games " + std::to_string(games) + " " + arguments +
                    " -quiet -option Threads=1 -option Hash=16 " + HALCYRA_BINARY,
                status);
  EXPECT_EQ(status, 0) << report;
  EXPECT_NE(report.find("Games: " + std::to_string(games) + "\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Losses on time: 0\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Illegal moves: 0\n"), std::string::npos) << report;
  EXPECT_NE(report.find("No reply: 0\n"), std::string::npos) << report;
}

TEST(ClockPlay, SlowFastGamesLoseNoTime) { expect_clean_match("-tc 1+0.01 -ponder", 4); }

// Controls that keep the clock short: two moves per 0.2 s, again and again, so that every
// move is near a refill; and a "Minimum Thinking Time" far above the whole clock, which
// drives the clock into its reserve within a few moves.
TEST(ClockPlay, SlowShortClocksLoseNoTime) {
  struct Row {
    const char* arguments;
    int games;
  };
  const Row rows[] = {{"-tc 2/0.2", 2}, {"-tc 1+0.01 -option 'Minimum Thinking Time=5000'", 4}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments);
    expect_clean_match(row.arguments, row.games);
  }
}

}  // namespace
