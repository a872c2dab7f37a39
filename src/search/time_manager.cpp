// Time management: the budget over the expected remaining moves, weighted by how much each
// ply of the game tends to matter, and the clock poll.
#include "search/time_manager.h"

#include <algorithm>
#include <cmath>

#include "core/options.h"
#include "threads/thread_pool.h"

SearchClock Clock;

namespace {

constexpr int MOVE_HORIZON = 50;
constexpr double MAXIMUM_RATIO = 3.0;
constexpr float STEAL_RATIO = 0.33f;
constexpr int PLY_IMPORTANCE_SIZE = 512;
// The hard limit keeps a quarter of a short clock (at least 1 ms), and at most this much of
// a long one, for the poll's granularity and the delay of the line to the GUI.
constexpr int64_t MAX_CLOCK_RESERVE = 200;
// Below the emergency reserves a move spends at most the increment and this fraction of
// what the hard limit leaves (or the clock's share of the moves to go, when fewer).
constexpr int LOW_CLOCK_MOVES = 10;
constexpr int MIN_TIMER_PERIOD = 5;
constexpr int MAX_TIMER_PERIOD = 100;
constexpr int TIMER_PERIOD_DIVISOR = 16;

ClockSource clock_source = &monotonic_ms;

// Relative importance of the move at each game ply; non-increasing.
// clang-format off
constexpr int PlyImportance[PLY_IMPORTANCE_SIZE] = {
  7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780,
  7780, 7780, 7780, 7780, 7778, 7778, 7776, 7776, 7776, 7773, 7770, 7768, 7766, 7763, 7757, 7751,
  7743, 7735, 7724, 7713, 7696, 7689, 7670, 7656, 7627, 7605, 7571, 7549, 7522, 7493, 7462, 7425,
  7385, 7350, 7308, 7272, 7230, 7180, 7139, 7094, 7055, 7010, 6959, 6902, 6841, 6778, 6705, 6651,
  6569, 6508, 6435, 6378, 6323, 6253, 6152, 6085, 5995, 5931, 5859, 5794, 5717, 5646, 5544, 5462,
  5364, 5282, 5172, 5078, 4988, 4901, 4831, 4764, 4688, 4609, 4536, 4443, 4365, 4293, 4225, 4155,
  4085, 4005, 3927, 3844, 3765, 3693, 3634, 3560, 3479, 3404, 3331, 3268, 3207, 3146, 3077, 3011,
  2947, 2894, 2828, 2776, 2727, 2676, 2626, 2589, 2538, 2490, 2442, 2394, 2345, 2302, 2243, 2192,
  2156, 2115, 2078, 2043, 2004, 1967, 1922, 1893, 1845, 1809, 1772, 1736, 1702, 1674, 1640, 1605,
  1566, 1536, 1509, 1479, 1452, 1423, 1388, 1362, 1332, 1304, 1289, 1266, 1250, 1228, 1206, 1180,
  1160, 1134, 1118, 1100, 1080, 1068, 1051, 1034, 1012, 1001, 980, 960, 945, 934, 916, 900,
  888, 878, 865, 852, 828, 807, 787, 770, 753, 744, 731, 722, 706, 700, 683, 676,
  671, 664, 652, 641, 634, 627, 613, 604, 591, 582, 568, 560, 552, 540, 534, 529,
  519, 509, 495, 484, 474, 467, 460, 450, 438, 427, 419, 410, 406, 399, 394, 387,
  382, 377, 372, 366, 359, 353, 348, 343, 337, 333, 328, 321, 315, 309, 303, 298,
  293, 287, 284, 281, 277, 273, 265, 261, 255, 251, 247, 241, 240, 235, 229, 218,
  217, 213, 212, 208, 206, 197, 193, 191, 189, 185, 184, 180, 177, 172, 170, 170,
  170, 166, 163, 159, 158, 156, 155, 151, 146, 141, 138, 136, 132, 130, 128, 125,
  123, 122, 118, 118, 118, 117, 115, 114, 108, 107, 105, 105, 105, 102, 97, 97,
  95, 94, 93, 91, 88, 86, 83, 80, 80, 79, 79, 79, 78, 76, 75, 72,
  72, 71, 70, 68, 65, 63, 61, 61, 59, 59, 59, 58, 56, 55, 54, 54,
  52, 49, 48, 48, 48, 48, 45, 45, 45, 44, 43, 41, 41, 41, 41, 40,
  40, 38, 37, 36, 34, 34, 34, 33, 31, 29, 29, 29, 28, 28, 28, 28,
  28, 28, 28, 27, 27, 27, 27, 27, 24, 24, 23, 23, 22, 21, 20, 20,
  19, 19, 19, 19, 19, 18, 18, 18, 18, 17, 17, 17, 17, 17, 16, 16,
  15, 15, 14, 14, 14, 12, 12, 11, 9, 9, 9, 9, 9, 9, 9, 8,
  8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
  8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 7, 6, 6, 6,
  6, 6, 6, 6, 6, 6, 6, 6, 5, 4, 4, 4, 4, 4, 4, 4,
  4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
  4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
  4, 4, 3, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1,
};
// clang-format on

int importance(int64_t ply) {
  return PlyImportance[std::clamp<int64_t>(ply, 0, PLY_IMPORTANCE_SIZE - 1)];
}

// guess * ratio, rounded to single precision and floored.
int64_t share(int64_t guess, double ratio) {
  return static_cast<int64_t>(std::floor(static_cast<float>(double(guess) * ratio)));
}

}  // namespace

void set_clock_source(ClockSource source) { clock_source = source ? source : &monotonic_ms; }

TimeOptions read_time_options() {
  TimeOptions o;
  o.emergency_move_horizon = option_value(OPTION_EMERGENCY_MOVE_HORIZON);
  o.emergency_base_time = option_value(OPTION_EMERGENCY_BASE_TIME);
  o.emergency_move_time = option_value(OPTION_EMERGENCY_MOVE_TIME);
  o.minimum_thinking_time = option_value(OPTION_MINIMUM_THINKING_TIME);
  o.ponder = option_value(OPTION_PONDER) != 0;
  return o;
}

TimeBudget compute_budget(const SearchLimits& limits, int ply, const TimeOptions& options) {
  // 1. Both times start at the clock itself, so a budget never exceeds what is left.
  const int64_t time = std::max<int64_t>(limits.time, 0);
  const int64_t inc = std::max<int64_t>(limits.inc, 0);
  TimeBudget budget{time, time};

  // 2. For each number of moves h still to play before the clock is refilled, share the
  //    time expected to remain (less the emergency reserves) by the importance of this
  //    move against the h - 1 moves after it; keep the smallest shares.
  const int horizon =
      limits.movestogo > 0 ? std::min(limits.movestogo, MOVE_HORIZON) : MOVE_HORIZON;
  const double this_move = importance(ply);
  double others = 0;
  bool above_reserves = false;
  for (int h = 1; h <= horizon; ++h) {
    if (h > 1) others += importance(int64_t(ply) + 2 * (h - 1));
    const int64_t guess = std::max<int64_t>(
        0, time + inc * (h - 1) - options.emergency_base_time -
               int64_t(options.emergency_move_time) * std::min(h, options.emergency_move_horizon));
    above_reserves |= guess > 0;
    const double optimum_ratio = this_move / (this_move + others);
    const double max_ratio =
        std::min(MAXIMUM_RATIO * this_move / (MAXIMUM_RATIO * this_move + others),
                 (this_move + double(STEAL_RATIO) * others) / (this_move + others));
    budget.optimum_time =
        std::min(budget.optimum_time, options.minimum_thinking_time + share(guess, optimum_ratio));
    budget.maximum_time =
        std::min(budget.maximum_time, options.minimum_thinking_time + share(guess, max_ratio));
  }

  // 3. Pondering gains time on the opponent's clock, so the optimum may be a quarter more.
  if (options.ponder) budget.optimum_time += budget.optimum_time / 4;

  // 4. The hard limit leaves a reserve on the clock (a large "Minimum Thinking Time" must
  //    not lose on time).
  const int64_t reserve = std::clamp(time / 4, std::min<int64_t>(time, 1), MAX_CLOCK_RESERVE);
  budget.maximum_time = std::min(budget.maximum_time, time - reserve);

  // 5. A clock already inside the emergency reserves gets no share above, and "Minimum
  //    Thinking Time" alone would spend more than the increment on every move until the
  //    clock is gone. Such a move takes the increment and a tenth of what the hard limit
  //    leaves (at most the clock's share of the moves to go), so the clock recovers.
  if (!above_reserves)
    budget.maximum_time =
        std::min(budget.maximum_time, inc + (time - reserve) / std::min(horizon, LOW_CLOCK_MOVES));

  // 6. The optimum never exceeds the hard limit.
  budget.optimum_time = std::min(budget.optimum_time, budget.maximum_time);
  return budget;
}

int64_t instability_time(int changes, int previous_changes, int64_t optimum_time) {
  return changes * (optimum_time / 2) + previous_changes * (optimum_time / 3);
}

int timer_period(const SearchLimits& limits, int64_t available) {
  int64_t basis;
  if (uses_time_management(limits))
    basis = available;
  else if (limits.movetime > 0)
    basis = limits.movetime;
  else
    return MAX_TIMER_PERIOD;
  return static_cast<int>(
      std::clamp<int64_t>(basis / TIMER_PERIOD_DIVISOR, MIN_TIMER_PERIOD, MAX_TIMER_PERIOD));
}

void start_search_clock(const SearchLimits& limits, const TimeBudget& budget) {
  Clock.running.store(false);
  Clock.start.store(clock_source());
  Clock.optimum_time.store(budget.optimum_time);
  Clock.maximum_time.store(budget.maximum_time);
  Clock.instability_time.store(0);
  Clock.movetime.store(limits.movetime);
  Clock.managed.store(uses_time_management(limits));
  Clock.first_iteration_done.store(false);
  Clock.move_searched.store(false);
  Clock.running.store(true);
}

void end_search_clock() { Clock.running.store(false); }

int64_t elapsed_ms() { return clock_source() - Clock.start.load(std::memory_order_relaxed); }

int64_t available_time() {
  return Clock.optimum_time.load(std::memory_order_relaxed) +
         Clock.instability_time.load(std::memory_order_relaxed);
}

void add_instability_time(int changes, int previous_changes) {
  Clock.instability_time.store(
      instability_time(changes, previous_changes, Clock.optimum_time.load()));
}

namespace {

// The search has an answer worth playing. A search on the clock finishes depth 1 even on
// an empty clock: depth 1 costs little and finds a loose piece that the first move listed
// may leave. A fixed move time is taken as asked for: a root move with a score will do
// (the first one is searched alone, before any split).
bool may_stop_on_time() {
  return Clock.first_iteration_done.load() || (Clock.move_searched.load() && !Clock.managed.load());
}

}  // namespace

int64_t clock_deadline() {
  if (!Clock.running.load() || !may_stop_on_time() || Signals.ponder.load() || Signals.stop.load())
    return 0;
  // One millisecond more than the limit: the reading of the start was rounded down, so the
  // limit is then surely used up, by at most a millisecond too much.
  const int64_t start = Clock.start.load();
  if (Clock.managed.load()) return start + Clock.maximum_time.load() - HARD_LIMIT_MARGIN + 1;
  if (Clock.movetime.load() > 0) return start + Clock.movetime.load() + 1;
  return 0;
}

void poll_deadline() {
  const int64_t deadline = clock_deadline();
  if (deadline > 0 && clock_source() >= deadline) poll_clock();
}

void poll_clock() {
  // 1. Only a running search with an answer worth playing is judged, and never while it
  //    ponders: the budget starts to count at "ponderhit".
  if (!Clock.running.load() || !may_stop_on_time() || Signals.ponder.load()) return;
  const int64_t e = elapsed_ms();

  // 2. Out of time: past the hard limit, or past the available time while the first root
  //    move is still being searched and the root has not failed low.
  if (Clock.managed.load()) {
    const bool first_move_overdue = Signals.on_first_root_move.load() &&
                                    !Signals.root_failed_low.load() && e > available_time();
    if (e > Clock.maximum_time.load() - HARD_LIMIT_MARGIN || first_move_overdue)
      request_stop(STOP_TIME_UP);
  } else if (Clock.movetime.load() > 0 && e >= Clock.movetime.load()) {
    request_stop(STOP_TIME_UP);
  }
}
