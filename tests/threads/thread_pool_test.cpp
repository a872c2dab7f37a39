// Thread pool, driven through entry points of the test's own instead of the search: the
// hand-over to thread 0, "stop" and "ponderhit" against a search that ends by itself, the
// timer's period, and the processor time of threads that have no work.
#include "threads/thread_pool.h"

#include <gtest/gtest.h>
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include <atomic>
#include <chrono>
#include <ostream>
#include <random>
#include <thread>

#include "eval/eval_tables.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int WATCHDOG_MS = 10000;

// What the test's search on thread 0 does once it is handed over.
enum SearchBody {
  END_AT_ONCE,           // returns: "bestmove" at once
  PARK,                  // ends by itself, then holds its result as a ponder search does
  PARK_AFTER_PONDERHIT,  // a ponder search that ends after its ponderhit arrived
  DECIDE_THEN_PARK,      // decides to stop (as when its time is up), then parks
  RUN_UNTIL_STOP,        // searches until told to stop
  SLEEP_WITH_HELPERS,    // the helpers take part but find no work; thread 0 sleeps a while
};

std::atomic<int> body{END_AT_ONCE};
std::atomic<int> searches_run{0};
std::atomic<std::thread::id> search_thread_id;
std::atomic<int> polls{0};
std::atomic<bool> disarmed{false};
std::atomic<int> polls_after_disarm{0};
int helper_count = 1;
bool helpers_sleep = false;
constexpr int NAP_MS = 300;

void test_search() {
  ++searches_run;
  search_thread_id = std::this_thread::get_id();
  switch (body.load()) {
    case PARK:
      park_until_stop();
      break;
    case PARK_AFTER_PONDERHIT:
      while (Signals.ponder) std::this_thread::yield();
      park_until_stop();
      break;
    case DECIDE_THEN_PARK:
      request_stop();
      park_until_stop();
      break;
    case RUN_UNTIL_STOP:
      while (!Signals.stop) std::this_thread::yield();
      break;
    case SLEEP_WITH_HELPERS:
      Threads.sleep_when_idle = helpers_sleep;
      set_active_count(helper_count);
      for (int i = 1; i < helper_count; ++i) wake(Threads.threads[i]);
      std::this_thread::sleep_for(std::chrono::milliseconds(NAP_MS));
      set_active_count(1);
      break;
    default:
      break;
  }
}

void test_poll() {
  ++polls;
  if (disarmed) ++polls_after_disarm;
}

// As the search's begin_search does: wait for thread 0, clear the signals, hand over.
void hand_over(bool ponder) {
  wait_for_main_idle();
  Signals.stop = Signals.stop_at_ponderhit = Signals.on_first_root_move = false;
  Signals.root_failed_low = false;
  Signals.ponder = ponder;
  start_main_search();
}

// Windows sleeps whole milliseconds: a shorter sleep there returns at once, and the poll
// would keep a processor busy while the idle tests measure processor time.
#if defined(_WIN32)
constexpr std::chrono::microseconds POLL_PERIOD{1000};
#else
constexpr std::chrono::microseconds POLL_PERIOD{100};
#endif

bool ends_within(int ms, std::chrono::microseconds poll_period = POLL_PERIOD) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (main_search_running()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(poll_period);
  }
  return true;
}

// Processor time of the whole process, user and system, in ms.
#if defined(_WIN32)
double cpu_ms() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto ticks = [](const FILETIME& t) {  // 100 ns each
    return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) / 1e4;
}
#else
double cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}
#endif

class ThreadedPool : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = pool_entry_points();
    stop_pool();
    body = END_AT_ONCE;
    searches_run = 0;
    start_pool(PoolEntryPoints{test_search, nullptr, test_poll});
  }
  void TearDown() override {
    if (!ends_within(WATCHDOG_MS)) stop_search();
    stop_pool();
    start_pool(saved_);
  }

 private:
  PoolEntryPoints saved_;
};

TEST_F(ThreadedPool, HandsEachSearchToThreadZeroOnce) {
  constexpr int SEARCHES = 200;
  for (int i = 0; i < SEARCHES; ++i) hand_over(false);
  wait_for_main_idle();
  EXPECT_EQ(searches_run, SEARCHES);
  EXPECT_EQ(search_thread_id.load(), Threads.threads[0].handle.get_id());
  EXPECT_NE(search_thread_id.load(), std::this_thread::get_id());
  for (int i = 1; i < THREAD_RECORDS; ++i) EXPECT_TRUE(Threads.threads[i].sleep_requested) << i;
}

// A search handed over before thread 0 has ever slept must still run.
TEST_F(ThreadedPool, SearchRightAfterStartIsNotLost) {
  constexpr int RESTARTS = 20;
  const PoolEntryPoints entries = pool_entry_points();
  for (int i = 0; i < RESTARTS; ++i) {
    stop_pool();
    start_pool(entries);
    hand_over(false);
    ASSERT_TRUE(ends_within(WATCHDOG_MS)) << "restart " << i;
  }
  EXPECT_EQ(searches_run, RESTARTS);
}

TEST_F(ThreadedPool, StopReturnsAtOnceWhenIdleAndEndsARunningSearch) {
  stop_search();
  stop_search();
  EXPECT_EQ(searches_run, 0);

  body = RUN_UNTIL_STOP;
  hand_over(false);
  EXPECT_TRUE(main_search_running());
  stop_search();
  EXPECT_FALSE(main_search_running());
  EXPECT_EQ(searches_run, 1);
}

// A search begun with "ponder" or "infinite" that ends by itself.
struct ParkCase {
  const char* name;
  bool ponder;
  int body;
  bool parks;      // it holds its result
  bool ponderhit;  // the command that releases it: ponderhit, else stop
};

void PrintTo(const ParkCase& c, std::ostream* os) { *os << c.name; }

class ThreadedPark : public ThreadedPool, public ::testing::WithParamInterface<ParkCase> {};

TEST_P(ThreadedPark, HoldsTheResultUntilTheGuiLetsGo) {
  const ParkCase& c = GetParam();
  body = c.body;
  hand_over(c.ponder);
  if (!c.parks) {
    ponderhit();
    EXPECT_TRUE(ends_within(WATCHDOG_MS));
    EXPECT_FALSE(Signals.stop_at_ponderhit);
    return;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(WATCHDOG_MS);
  while (!Signals.stop_at_ponderhit && Clock::now() < deadline) std::this_thread::yield();
  EXPECT_TRUE(Signals.stop_at_ponderhit);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(main_search_running());
  if (c.ponderhit)
    ponderhit();
  else
    stop_search();
  EXPECT_TRUE(ends_within(WATCHDOG_MS));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadedPark,
    ::testing::Values(ParkCase{"ponder_then_ponderhit", true, PARK, true, true},
                      ParkCase{"ponder_then_stop", true, PARK, true, false},
                      ParkCase{"infinite_then_stop", false, PARK, true, false},
                      ParkCase{"ponderhit_before_the_end", true, PARK_AFTER_PONDERHIT, false,
                               true}),
    [](const ::testing::TestParamInfo<ParkCase>& row) { return std::string(row.param.name); });

// "ponderhit" sent while a ponder search ends by itself (or decides to stop): whichever side
// comes first, the search must end and never wait for a wake-up that was lost.
class ThreadedPonderhitRace : public ThreadedPool, public ::testing::WithParamInterface<int> {};

TEST_P(ThreadedPonderhitRace, NeverLosesTheEnd) {
  constexpr int ROUNDS = 2000;
  constexpr int MAX_DELAY_US = 100;
  body = GetParam();
  std::mt19937 random(12345);
  for (int round = 0; round < ROUNDS; ++round) {
    hand_over(true);
    const auto until = Clock::now() + std::chrono::microseconds(random() % MAX_DELAY_US);
    while (Clock::now() < until) {
    }
    ponderhit();
    ASSERT_TRUE(ends_within(WATCHDOG_MS)) << "round " << round;
  }
  EXPECT_EQ(searches_run, ROUNDS);
}

INSTANTIATE_TEST_SUITE_P(Bodies, ThreadedPonderhitRace, ::testing::Values(PARK, DECIDE_THEN_PARK));

TEST_F(ThreadedPool, TimerPeriodStaysWithinItsBounds) {
  const int cases[][2] = {{1, 5}, {5, 5}, {50, 50}, {100, 100}, {1000, 100}, {0, 0}, {-3, 0}};
  for (const auto& [armed, period] : cases) {
    arm_timer(armed);
    EXPECT_EQ(Threads.timer_period_ms, period) << armed;
  }
}

// Once disarmed, the timer never polls again for the old period: its last poll cannot judge
// the next search.
TEST_F(ThreadedPool, TimerPollsWhileArmedAndNeverAfterDisarm) {
  constexpr int ROUNDS = 200;
  polls = 0;
  disarmed = false;
  arm_timer(TIMER_PERIOD_MIN_MS);
  const auto deadline = Clock::now() + std::chrono::milliseconds(WATCHDOG_MS);
  while (polls < 5 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GE(polls, 5);

  polls_after_disarm = 0;
  std::mt19937 random(7);
  for (int round = 0; round < ROUNDS; ++round) {
    disarmed = false;
    arm_timer(TIMER_PERIOD_MIN_MS);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 8000));
    arm_timer(0);
    disarmed = true;
  }
  const int after = polls;
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * TIMER_PERIOD_MIN_MS));
  EXPECT_EQ(polls, after);
  EXPECT_EQ(polls_after_disarm, 0);
}

TEST_F(ThreadedPool, ActiveCountDecidesWhoMayWake) {
  for (const int n : {32, 1, 8, 0, 40}) {
    set_active_count(n);
    const int expected = n < 1 ? 1 : n > MAX_SEARCH_THREADS ? MAX_SEARCH_THREADS : n;
    EXPECT_EQ(Threads.active_count, expected);
    for (int i = 1; i < MAX_SEARCH_THREADS; ++i) {
      EXPECT_EQ(Threads.threads[i].sleep_requested.load(), i >= expected) << n << " " << i;
      if (i < expected) {
        EXPECT_TRUE(ThreadEvalTables[i].pawn_hash.allocated()) << i;
      }
    }
    EXPECT_TRUE(Threads.threads[TIMER_THREAD].sleep_requested);
  }
  set_active_count(1);
}

struct IdleCase {
  const char* name;
  bool searching;  // a search runs meanwhile (thread 0 naps)
  int helpers;     // threads taking part in it
  bool sleeping;   // "Use Sleeping Threads"
  bool spins;      // helpers without work wait busily
};

void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }

class ThreadedIdle : public ThreadedPool, public ::testing::WithParamInterface<IdleCase> {};

// Threads without work sleep and cost no processor time; only active helpers with sleeping
// threads off wait busily (the last row shows the measure sees it).
TEST_P(ThreadedIdle, ThreadsWithoutWorkUseNoProcessorTime) {
  const IdleCase& c = GetParam();
  constexpr double IDLE_LIMIT_MS = NAP_MS / 5.0;
  helper_count = c.helpers;
  helpers_sleep = c.sleeping;
  set_active_count(8);  // awake once, then back to sleep
  set_active_count(1);
  const double before = cpu_ms();
  if (c.searching) {
    body = SLEEP_WITH_HELPERS;
    hand_over(false);
    // Waits in long naps: thousands of short ones cost the test itself tens of ms of
    // processor time on a loaded machine, as much as the limit.
    ASSERT_TRUE(ends_within(WATCHDOG_MS, std::chrono::milliseconds(10)));
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(NAP_MS));
  }
  const double used = cpu_ms() - before;
  if (c.spins)
    EXPECT_GT(used, IDLE_LIMIT_MS);
  else
    EXPECT_LT(used, IDLE_LIMIT_MS);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreadedIdle,
                         ::testing::Values(IdleCase{"between_searches", false, 1, false, false},
                                           IdleCase{"one_thread", true, 1, false, false},
                                           IdleCase{"eight_sleeping", true, 8, true, false},
                                           IdleCase{"four_spinning", true, 4, false, true}),
                         [](const ::testing::TestParamInfo<IdleCase>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
