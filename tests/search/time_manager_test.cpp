// Time management: the budgets of the worked cases, the instability extra, the timer period,
// the clock poll with a fake clock, and whole searches on an empty clock.
#include "search/time_manager.h"

#include <gtest/gtest.h>

#include <climits>

#include "search/search_fixture.h"
#include "threads/thread_pool.h"

namespace {

TimeOptions options_with(int minimum_thinking_time, bool ponder) {
  TimeOptions o;
  o.minimum_thinking_time = minimum_thinking_time;
  o.ponder = ponder;
  return o;
}

struct BudgetRow {
  const char* name;
  int32_t time, inc, movestogo;
  int ply;
  TimeOptions options;
  int64_t optimum, maximum;
};

// Defaults: horizon 40, base 200, move time 70, minimum 20.
const BudgetRow BUDGETS[] = {
    {"a 0 ms clock gives nothing", 0, 0, 0, 20, options_with(20, false), 0, 0},
    {"a 0 ms clock with Ponder", 0, 0, 30, 20, options_with(20, true), 0, 0},
    {"a negative clock reads as empty", -50, 0, 0, 20, options_with(20, false), 0, 0},
    // One move to go: both shares are 1, so min(time, 20 + max(time - 270, 0)).
    {"one move to go", 1000, 0, 1, 40, options_with(20, false), 750, 750},
    {"one move to go, little time", 280, 0, 1, 40, options_with(20, false), 30, 30},
    {"one move to go with Ponder: the optimum is capped by the maximum", 1000, 0, 1, 40,
     options_with(20, true), 750, 750},
    // A large "Minimum Thinking Time" would take the whole clock: a reserve stays.
    {"Minimum Thinking Time 5000 with 3000 ms left", 3000, 0, 0, 60, options_with(5000, false),
     2800, 2800},
    {"Minimum Thinking Time 5000 with 300 ms left", 300, 0, 0, 60, options_with(5000, false), 225,
     225},
    {"an extreme ply is clamped to the table", 60000, 0, 0, 100000, options_with(20, false), 0, 0},
    // Inside the emergency reserves (no horizon leaves anything beyond them) a move takes
    // at most the increment and a tenth of the clock above the reserve, so that the clock
    // grows back instead of running out at "Minimum Thinking Time" per move.
    {"a short clock spends less than the increment brings", 100, 10, 0, 60, options_with(20, true),
     17, 17},
    {"a short clock in sudden death", 40, 0, 0, 60, options_with(20, true), 3, 3},
    {"Minimum Thinking Time 5000 with 250 ms left", 250, 0, 0, 60, options_with(5000, false), 18,
     18},
    {"a clock at the edge of the reserves keeps the minimum", 270, 10, 0, 60,
     options_with(20, true), 20, 20},
    {"two moves to go share the clock above the reserve", 200, 0, 2, 60, options_with(20, true), 20,
     20},
    {"two moves to go with Minimum Thinking Time 5000", 200, 0, 2, 60, options_with(5000, false),
     75, 75},
};

TEST(TimeBudget, WorkedCases) {
  for (const BudgetRow& row : BUDGETS) {
    SCOPED_TRACE(row.name);
    SearchLimits limits;
    limits.time = row.time;
    limits.inc = row.inc;
    limits.movestogo = row.movestogo;
    const TimeBudget b = compute_budget(limits, row.ply, row.options);
    if (row.maximum == 0 && row.time > 0) {
      // Only the clamping matters here: the budget exists and stays inside the clock.
      EXPECT_GT(b.maximum_time, 0);
      EXPECT_LE(b.optimum_time, b.maximum_time);
      EXPECT_LT(b.maximum_time, row.time);
      continue;
    }
    EXPECT_EQ(b.optimum_time, row.optimum);
    EXPECT_EQ(b.maximum_time, row.maximum);
  }
}

TEST(TimeBudget, PonderAddsAQuarterAndTheHardLimitStaysInsideTheClock) {
  SearchLimits limits;
  limits.time = 60000;
  limits.inc = 1000;
  const TimeBudget plain = compute_budget(limits, 30, options_with(20, false));
  const TimeBudget ponder = compute_budget(limits, 30, options_with(20, true));
  EXPECT_LT(plain.optimum_time, plain.maximum_time);
  EXPECT_EQ(ponder.optimum_time,
            std::min(plain.optimum_time + plain.optimum_time / 4, plain.maximum_time));
  EXPECT_EQ(ponder.maximum_time, plain.maximum_time);
  // Across clocks, move numbers and options the hard limit never reaches the clock.
  for (int32_t time : {1, 10, 100, 1000, 10000, 100000, 2000000000})
    for (int32_t movestogo : {0, 1, 2, 40})
      for (int minimum : {0, 20, 5000}) {
        limits.time = time;
        limits.inc = time / 100;
        limits.movestogo = movestogo;
        const TimeBudget b = compute_budget(limits, 10, options_with(minimum, true));
        EXPECT_LT(b.maximum_time, time) << time << " " << movestogo << " " << minimum;
        EXPECT_LE(b.optimum_time, b.maximum_time);
        EXPECT_GE(b.optimum_time, 0);
      }
}

// Game plies outside the importance table read its nearest end, without overflow for the
// plies of the moves still to come.
TEST(TimeBudget, PliesOutsideTheImportanceTableReadItsEnds) {
  struct Row {
    int ply, same_as;
  };
  const Row rows[] = {{-1000, INT_MIN}, {-1000, -100}, {511, 600}, {511, INT_MAX}};
  SearchLimits limits;
  limits.time = 60000;
  limits.inc = 500;
  for (const Row& row : rows) {
    const TimeBudget a = compute_budget(limits, row.ply, options_with(20, false));
    const TimeBudget b = compute_budget(limits, row.same_as, options_with(20, false));
    EXPECT_EQ(a.optimum_time, b.optimum_time) << row.ply << " " << row.same_as;
    EXPECT_EQ(a.maximum_time, b.maximum_time) << row.ply << " " << row.same_as;
    EXPECT_GT(a.optimum_time, 20) << row.ply;
  }
  // Before the table's first entries fall off, every move counts the same, so the first
  // move of a long game gets a fiftieth of the clock at most.
  const TimeBudget early = compute_budget(limits, -1000, options_with(0, false));
  EXPECT_LE(early.optimum_time, (60000 + 49 * 500) / 50);
}

// Clocks and increments near the top of their 32-bit range: the sums over the moves to
// come are 64-bit, and the hard limit still stays inside the clock.
TEST(TimeBudget, HugeClocksAndIncrementsStayInsideTheClock) {
  struct Row {
    int32_t time, inc, movestogo;
  };
  const Row rows[] = {{INT32_MAX, INT32_MAX, 0},
                      {INT32_MAX, INT32_MAX, 40},
                      {1000, INT32_MAX, 0},
                      {INT32_MAX, 0, 1}};
  for (const Row& row : rows) {
    SearchLimits limits;
    limits.time = row.time;
    limits.inc = row.inc;
    limits.movestogo = row.movestogo;
    const TimeBudget b = compute_budget(limits, 30, options_with(5000, true));
    EXPECT_GT(b.optimum_time, 0) << row.time << " " << row.inc << " " << row.movestogo;
    EXPECT_LE(b.optimum_time, b.maximum_time) << row.time << " " << row.inc;
    EXPECT_LE(b.maximum_time, int64_t(row.time) - 200) << row.time << " " << row.inc;
  }
}

TEST(TimeBudget, InstabilityTimeAndTimerPeriod) {
  EXPECT_EQ(instability_time(2, 0, 1000), 1000);
  EXPECT_EQ(instability_time(2, 1, 1000), 1333);
  EXPECT_EQ(instability_time(0, 3, 999), 999);

  struct Row {
    int32_t movetime, depth;
    int64_t available;
    int period;
  };
  const Row rows[] = {
      {0, 0, 40, 5}, {0, 0, 800, 50},  {0, 0, 1600, 100}, {0, 0, 100000, 100},
      {50, 0, 0, 5}, {1000, 0, 0, 62}, {3200, 0, 0, 100}, {0, 8, 0, 100},
  };
  for (const Row& row : rows) {
    SearchLimits limits;
    limits.movetime = row.movetime;
    limits.depth = row.depth;
    EXPECT_EQ(timer_period(limits, row.available), row.period)
        << row.movetime << " " << row.depth << " " << row.available;
  }
}

int64_t fake_now = 0;
int64_t fake_clock() { return fake_now; }

// The poll against a fake clock; every case starts a fresh search clock.
class ClockPoll : public ::testing::Test {
 protected:
  void SetUp() override {
    set_clock_source(&fake_clock);
    fake_now = 1000000;
    clear_signals();
  }
  void TearDown() override {
    end_search_clock();
    set_clock_source(nullptr);
    clear_signals();
  }
  static void clear_signals() {
    Signals.stop = false;
    Signals.ponder = false;
    Signals.on_first_root_move = false;
    Signals.root_failed_low = false;
  }
  static bool poll_after(int64_t ms) {
    fake_now += ms;
    poll_clock();
    return Signals.stop;
  }
};

TEST_F(ClockPoll, StopsAtTheHardLimitOnceTheFirstIterationIsDone) {
  SearchLimits limits;
  limits.time = 10000;
  start_search_clock(limits, TimeBudget{1000, 3000});
  EXPECT_FALSE(poll_after(5000)) << "depth 1 has not finished";
  Clock.first_iteration_done = true;
  poll_clock();
  EXPECT_TRUE(Signals.stop);

  Signals.stop = false;
  start_search_clock(limits, TimeBudget{1000, 3000});
  Clock.first_iteration_done = true;
  EXPECT_FALSE(poll_after(2990));
  EXPECT_TRUE(poll_after(1));
}

TEST_F(ClockPoll, TheFirstRootMoveMayNotOverrunTheAvailableTime) {
  SearchLimits limits;
  limits.time = 10000;
  start_search_clock(limits, TimeBudget{1000, 3000});
  Clock.first_iteration_done = true;
  Signals.on_first_root_move = true;
  Signals.root_failed_low = true;
  EXPECT_FALSE(poll_after(1500)) << "a fail low may take longer";
  Signals.root_failed_low = false;
  EXPECT_TRUE(poll_after(0));
  Signals.stop = false;
  start_search_clock(limits, TimeBudget{1000, 3000});
  Clock.first_iteration_done = true;
  add_instability_time(1, 0);  // 500 ms more
  EXPECT_FALSE(poll_after(1400));
  EXPECT_TRUE(poll_after(101));
}

TEST_F(ClockPoll, PonderingMovetimeAndAnEndedSearch) {
  SearchLimits limits;
  limits.time = 10000;
  start_search_clock(limits, TimeBudget{100, 200});
  Clock.first_iteration_done = true;
  Signals.ponder = true;
  EXPECT_FALSE(poll_after(50000)) << "the clock starts to count at ponderhit";
  Signals.ponder = false;
  EXPECT_TRUE(poll_after(0)) << "measured from the start of the ponder search";

  Signals.stop = false;
  SearchLimits fixed;
  fixed.movetime = 50;
  start_search_clock(fixed, TimeBudget{0, 0});
  Clock.first_iteration_done = true;
  EXPECT_FALSE(poll_after(49));
  EXPECT_TRUE(poll_after(1));

  Signals.stop = false;
  SearchLimits depth_only;
  depth_only.depth = 30;
  start_search_clock(depth_only, TimeBudget{0, 0});
  Clock.first_iteration_done = true;
  EXPECT_FALSE(poll_after(1000000)) << "no clock for a fixed depth";

  // After the search has ended, a late poll judges nothing, however old its start.
  start_search_clock(limits, TimeBudget{100, 200});
  Clock.first_iteration_done = true;
  end_search_clock();
  EXPECT_FALSE(poll_after(1000000));
}

// A move time shorter than the first iteration ends the search once one root move has a
// score; a search on the clock still finishes depth 1.
TEST_F(ClockPoll, AMoveTimeMayEndTheFirstIterationOnceARootMoveIsSearched) {
  SearchLimits fixed;
  fixed.movetime = 1;
  start_search_clock(fixed, TimeBudget{0, 0});
  EXPECT_FALSE(poll_after(5)) << "no root move has a score yet";
  EXPECT_EQ(clock_deadline(), 0);
  Clock.move_searched = true;
  EXPECT_NE(clock_deadline(), 0);
  poll_clock();
  EXPECT_TRUE(Signals.stop);
  EXPECT_FALSE(Clock.first_iteration_done);

  Signals.stop = false;
  SearchLimits clock;
  clock.time = 10;
  start_search_clock(clock, TimeBudget{5, 8});
  Clock.move_searched = true;
  EXPECT_FALSE(poll_after(5000)) << "depth 1 has not finished";
  EXPECT_EQ(clock_deadline(), 0);
}

// The moment the timer must poll besides its period: the first reading at which a poll
// finds a fixed move time or the hard limit used up, counting the start's rounding.
TEST_F(ClockPoll, DeadlineIsTheFirstReadingPastTheLimit) {
  SearchLimits fixed;
  fixed.movetime = 50;
  start_search_clock(fixed, TimeBudget{0, 0});
  EXPECT_EQ(clock_deadline(), 0) << "depth 1 has not finished";
  Clock.first_iteration_done = true;
  EXPECT_EQ(clock_deadline(), fake_now + 51);
  EXPECT_FALSE(poll_after(50 - 1));
  EXPECT_TRUE(poll_after(1));
  EXPECT_EQ(clock_deadline(), 0) << "stopped";

  Signals.stop = false;
  SearchLimits clock;
  clock.time = 10000;
  start_search_clock(clock, TimeBudget{1000, 3000});
  Clock.first_iteration_done = true;
  const int64_t hard = fake_now + 3000 - HARD_LIMIT_MARGIN;
  EXPECT_EQ(clock_deadline(), hard + 1);
  Signals.ponder = true;
  EXPECT_EQ(clock_deadline(), 0) << "the clock does not count while pondering";
  Signals.ponder = false;
  EXPECT_FALSE(poll_after(hard - fake_now));
  EXPECT_TRUE(poll_after(1));

  Signals.stop = false;
  SearchLimits depth_only;
  depth_only.depth = 30;
  start_search_clock(depth_only, TimeBudget{0, 0});
  Clock.first_iteration_done = true;
  EXPECT_EQ(clock_deadline(), 0) << "no clock for a fixed depth";
  start_search_clock(fixed, TimeBudget{0, 0});
  Clock.first_iteration_done = true;
  end_search_clock();
  EXPECT_EQ(clock_deadline(), 0) << "no search";
}

// Every reading of this clock is 100 ms later than the one before: each look at the clock
// finds the budget spent.
int64_t running_out_clock() {
  static int64_t now = 0;
  return now += 100;
}

// Whole searches on a clock that is empty or nearly so: each still finishes depth 1 and
// plays the move it found, whatever "Minimum Thinking Time" asks for.
class EmptyClockSearch : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    saved_minimum_ = option_text(OPTION_MINIMUM_THINKING_TIME);
  }
  void TearDown() override {
    option(OPTION_MINIMUM_THINKING_TIME).assign(saved_minimum_);
    SearchTest::TearDown();
  }
  std::string saved_minimum_;
};

TEST_F(EmptyClockSearch, FinishesDepthOneAndPlaysItsMove) {
  constexpr const char* LOOSE_ROOK = "4k3/8/8/3r4/8/8/8/3QK3 w - - 0 1";
  struct Row {
    int32_t time, inc, movestogo;
    const char* minimum_thinking_time;
  };
  const Row rows[] = {{0, 0, 0, "20"}, {1, 0, 0, "20"}, {0, 0, 1, "5000"}, {3, 10, 0, "5000"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.time) + " ms, minimum " + row.minimum_thinking_time);
    option(OPTION_MINIMUM_THINKING_TIME).assign(row.minimum_thinking_time);
    set_clock_source(&running_out_clock);
    SearchLimits limits;
    limits.time = row.time;
    limits.inc = row.inc;
    limits.movestogo = row.movestogo;
    // The queen takes the loose rook: a move only a search finds, not the first one listed.
    const std::vector<std::string> lines = search(LOOSE_ROOK, "", limits);
    EXPECT_NE(last_field(lines, "depth"), "") << "no iteration finished";
    EXPECT_EQ(best_move(lines), "d1d5");
  }
}

}  // namespace
