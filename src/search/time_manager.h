// Time management: the thinking-time budget of a move from the clock, its extension while
// the best move is unstable, and the clock poll that stops a search against it.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/clock.h"
#include "core/search_limits.h"

// The clock the search measures elapsed time with; tests may put a fake one in its place.
using ClockSource = int64_t (*)();
void set_clock_source(ClockSource source);

// The options that shape the budget, read once when a search starts.
struct TimeOptions {
  int emergency_move_horizon = 40;
  int emergency_base_time = 200;
  int emergency_move_time = 70;
  int minimum_thinking_time = 20;
  bool ponder = true;
};
TimeOptions read_time_options();

// A move's budget in milliseconds: the time normally spent, and the hard limit, which never
// exceeds the clock less a small reserve.
struct TimeBudget {
  int64_t optimum_time;
  int64_t maximum_time;
};

// The budget for the side to move; ply is the game ply of the root (game_ply plus the
// plies since the last null move).
TimeBudget compute_budget(const SearchLimits& limits, int ply, const TimeOptions& options);
// Extra time while the best move keeps changing: half the optimum per change in this
// iteration, a third per change in the previous one.
int64_t instability_time(int changes, int previous_changes, int64_t optimum_time);
// Time management applies when no fixed limit is given.
inline bool uses_time_management(const SearchLimits& limits) {
  return !limits.movetime && !limits.depth && !limits.nodes && !limits.infinite;
}
// The timer's polling period for a search, in ms (5 to 100).
int timer_period(const SearchLimits& limits, int64_t available_time);

// The clock of the running search, written by the main search thread and read by the
// timer thread without locks (every field is a single atomic word). The timer acts only
// while `running` is set, so a poll that comes after a search has ended never judges the
// next search by the old start time and budget.
struct SearchClock {
  std::atomic<int64_t> start{0};
  std::atomic<int64_t> optimum_time{0};
  std::atomic<int64_t> maximum_time{0};
  std::atomic<int64_t> instability_time{0};
  std::atomic<int32_t> movetime{0};
  std::atomic<bool> managed{false};
  std::atomic<bool> running{false};
  // The first iteration has finished: from now on the node limit may stop the search.
  std::atomic<bool> first_iteration_done{false};
  // A root move has a score of this search: from now on a fixed move time may stop it,
  // even inside the first iteration, and the answer is a searched move.
  std::atomic<bool> move_searched{false};
};

extern SearchClock Clock;

// The search stops this long before the hard limit, whether the timer's poll or the
// iteration loop sees it first.
constexpr int64_t HARD_LIMIT_MARGIN = 10;

// Records the start time and the budget of a new search and marks it running.
void start_search_clock(const SearchLimits& limits, const TimeBudget& budget);
// Marks the search ended; later polls do nothing.
void end_search_clock();
int64_t elapsed_ms();
// optimum_time plus the instability extra, as they stand now.
int64_t available_time();
void add_instability_time(int changes, int previous_changes);

// The timer's poll: raises stop when the running search is out of time.
void poll_clock();
// The search threads' own look at the clock, every so many nodes: polls once the running
// search's deadline has come, so that a fixed move time or a hard limit is met even when
// every processor is busy searching and the timer waits for one to run on.
void poll_deadline();
// The reading of the clock at which the next poll would find the running search past its
// hard limit or its fixed move time, 0 when no poll could stop it yet (no search, depth 1
// unfinished on a clock or no root move searched for a move time, pondering, stopped, or
// no such limit).
int64_t clock_deadline();
