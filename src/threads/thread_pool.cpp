// Thread pool: creation and shutdown of the 33 threads, the sleep and wake-up protocol, the
// hand-over of a search to thread 0, pondering, the timer's clock watch and the idle half of
// the helpers' loop.
#include "threads/thread_pool.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <system_error>

#include "core/output.h"
#include "core/platform.h"
#include "eval/eval_tables.h"

ThreadPool Threads;
SearchSignals Signals;

namespace {

PoolEntryPoints entries;
bool pool_running = false;  // touched only by the thread that starts and stops the pool
// From the hand-over of a search to the moment its "bestmove" is about to be written.
std::atomic<bool> answer_pending{false};

SearchThread& main_thread() { return Threads.threads[0]; }
SearchThread& timer_thread() { return Threads.threads[TIMER_THREAD]; }

// Waits until thread 0 sleeps; `held` holds thread 0's state lock.
void wait_until_main_sleeps(std::unique_lock<std::mutex>& held) {
  Threads.main_idle.wait(held, [] { return main_thread().sleep_requested.load(); });
}

// Whether some thread still works at the split point (the master's own flag included).
bool helpers_working(const SplitPoint& sp) {
  for (int i = 0; i < MAX_SEARCH_THREADS; ++i)
    if (sp.helpers[i]) return true;
  return false;
}

// Thread 0: sleeps until a search is handed over, runs it, and goes back to sleep. The
// sleep flag is raised under the lock before the first wait, which is what the command side
// waits for, so a search handed over right after start-up is never lost.
void search_driver_loop(SearchThread& self) {
  for (;;) {
    std::unique_lock<std::mutex> held(self.state_lock);
    self.sleep_requested = true;
    self.searching = false;
    while (self.sleep_requested && !self.exit_requested) {
      Threads.main_idle.notify_all();
      self.wake_event.wait(held);
    }
    self.searching = true;
    held.unlock();
    if (self.exit_requested) return;
    if (entries.run_search) entries.run_search();
    answer_pending = false;  // for a search body that answers nothing
  }
}

// The timer: polls the clock once per armed period, and at the search's hard deadline when
// that comes sooner, so that a fixed move time or a hard limit is met to the millisecond
// whatever the period. The deadline is a reading of the monotonic millisecond clock, which
// counts whole milliseconds of the steady clock: waiting until that moment of the steady
// clock wakes the timer at the first reading that shows it. The poll runs under the
// timer's lock, and every re-arming (or "ponderhit", after which the clock counts) takes
// that lock and restarts the wait, so a poll never runs for a period that has been
// replaced.
void watch_clock(SearchThread& self) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  std::unique_lock<std::mutex> held(self.state_lock);
  int64_t polled_deadline = 0;  // a deadline is polled once, even on a clock of another scale
  while (!self.exit_requested) {
    const int period = Threads.timer_period_ms;
    if (period == 0) {
      self.wake_event.wait(held);
      continue;
    }
    steady_clock::time_point poll_at = steady_clock::now() + milliseconds(period);
    const int64_t deadline = entries.clock_deadline ? entries.clock_deadline() : 0;
    const bool at_deadline = deadline > 0 && deadline != polled_deadline &&
                             steady_clock::time_point(milliseconds(deadline)) < poll_at;
    if (at_deadline) poll_at = steady_clock::time_point(milliseconds(deadline));
    if (self.wake_event.wait_until(held, poll_at)) continue;  // re-armed or told to exit
    if (at_deadline) polled_deadline = deadline;
    if (entries.poll_clock) entries.poll_clock();
  }
}

void thread_main(SearchThread* self) {
  if (self->index == 0)
    search_driver_loop(*self);
  else if (self->index == TIMER_THREAD)
    watch_clock(*self);
  else
    helper_loop(*self);
}

// Raises the flags of a decision to end the search; the caller holds thread 0's state lock.
void raise_stop(StopCause cause) {
  switch (cause) {
    case STOP_BY_GUI:
      Signals.answer_now = true;
      Signals.stop = true;
      if (!main_thread().sleep_requested) main_thread().wake_event.signal();  // a parked search
      break;
    case STOP_TIME_UP:
      if (Signals.ponder) {
        Signals.stop_at_ponderhit = true;
        break;
      }
      Signals.stop = true;
      break;
    case STOP_LIMIT_REACHED:
      Signals.stop = true;
      break;
  }
}

// Pauses of an idle thread between two looks for work, spent on the thread's own record,
// where a booking raises `searching`: a look reads the open depth of every split point,
// which the others write. With a processor for each thread the processor is yielded only
// every so many turns: a yield in every turn cost 4-6 s of system time in an 8-thread bench
// and handed the processor to nobody. With more threads than processors it is yielded in
// every turn, since a busy thread of the same search may be waiting for it.
constexpr int IDLE_PAUSES_PER_TURN = 16;
constexpr int IDLE_TURNS_BEFORE_YIELD = 64;
std::atomic<int> idle_turns_per_yield{1};

void idle_pause(const SearchThread& self, int& turns) {
  for (int i = 0; i < IDLE_PAUSES_PER_TURN && !self.searching.load(std::memory_order_relaxed); ++i)
    cpu_relax();
  if (++turns >= idle_turns_per_yield.load(std::memory_order_relaxed)) {
    turns = 0;
    std::this_thread::yield();
  }
}

// The split-point work of a thread: a helper's idle loop (own_split null), or a master's
// wait at its own split point until its helpers are done. A thread whose searching flag is
// set runs split_point_search at its active split point.
void serve_split_points(SearchThread& self, SplitPoint* own_split) {
  int idle_turns = 0;
  for (;;) {
    // 1. Idle: asleep while the thread takes no part in the search, and with sleeping
    //    threads also while it has no work. A master leaves once its helpers are done.
    while (self.sleep_requested || self.exit_requested ||
           (Threads.sleep_when_idle && !self.searching)) {
      if (self.exit_requested) return;
      std::unique_lock<std::mutex> held(self.state_lock);
      if (own_split && !helpers_working(*own_split)) break;
      if (self.sleep_requested || !self.searching) self.wake_event.wait(held);
    }

    // 2. An idle thread that spins rather than sleeps joins a split point that is still
    //    open instead of waiting to be booked at a new one.
    if (!self.searching && !Threads.sleep_when_idle && !self.sleep_requested)
      join_open_split(self, own_split);

    // 3. Work at the split point the thread was booked for or has joined. A finishing
    //    helper always wakes a sleeping master: the master may have tested the helpers'
    //    flags just before this one was cleared, and an extra wake-up is harmless.
    if (self.searching) {
      SplitPoint* sp = self.active_split;
      const int owner = sp->master_index;
      if (entries.split_point_search)
        entries.split_point_search(self);
      else
        sp->helpers[self.index] = false;
      self.searching = false;
      if (Threads.sleep_when_idle && owner != self.index) wake(Threads.threads[owner]);
    }

    // 4. A master whose helpers are done closes its split point to late joiners and goes
    //    back to its node. Under the split point's lock the last helper has let go of it,
    //    and no thread can be signing on.
    if (own_split && !helpers_working(*own_split)) {
      const std::lock_guard<SpinLock> held(own_split->lock);
      if (!helpers_working(*own_split)) {
        close_to_joiners(*own_split);
        return;
      }
    }
    if (!self.searching) idle_pause(self, idle_turns);
  }
}

}  // namespace

void start_pool(const PoolEntryPoints& entry_points) {
  if (pool_running) return;
  entries = entry_points;
  Threads.active_count = 1;
  Threads.sleep_when_idle = false;
  Threads.timer_period_ms = 0;

  // Thread 0 starts awake and raises its own sleep flag before it first sleeps; the others
  // start asleep.
  for (int i = 0; i < THREAD_RECORDS; ++i) {
    SearchThread& t = Threads.threads[i];
    t.index = i;
    t.deepest_ply = 0;
    t.active_split = nullptr;
    t.split_count = 0;
    t.searching = false;
    t.sleep_requested = i != 0;
    t.exit_requested = false;
    t.wake_event.reset();
  }
  for (int i = 0; i < THREAD_RECORDS; ++i) {
    try {
      Threads.threads[i].handle = std::thread(thread_main, &Threads.threads[i]);
    } catch (const std::system_error&) {
      write_line(std::cerr, "Failed to create thread number " + std::to_string(i));
      std::_Exit(1);
    }
  }
  pool_running = true;
}

void stop_pool() {
  if (!pool_running) return;
  stop_search();
  for (SearchThread& t : Threads.threads) {
    t.exit_requested = true;
    wake(t);
    t.handle.join();
  }
  pool_running = false;
}

const PoolEntryPoints& pool_entry_points() { return entries; }

void wake(SearchThread& thread) {
  const std::lock_guard<std::mutex> held(thread.state_lock);
  thread.wake_event.signal();
}

void arm_timer(int period_ms) {
  const int period =
      period_ms <= 0 ? 0 : std::clamp(period_ms, TIMER_PERIOD_MIN_MS, TIMER_PERIOD_MAX_MS);
  SearchThread& timer = timer_thread();
  const std::lock_guard<std::mutex> held(timer.state_lock);
  Threads.timer_period_ms = period;
  timer.wake_event.signal();
}

void wake_timer() { wake(timer_thread()); }

void set_active_count(int n) {
  n = std::clamp(n, 1, MAX_SEARCH_THREADS);
  Threads.active_count = n;
  idle_turns_per_yield = n > available_processors() ? 1 : IDLE_TURNS_BEFORE_YIELD;
  // A helper's tables exist before it may wake up and search.
  for (int i = 1; i < MAX_SEARCH_THREADS; ++i) {
    if (i < n) {
      allocate_eval_tables(i);
      Threads.threads[i].sleep_requested = false;
    } else {
      Threads.threads[i].sleep_requested = true;
    }
  }
  // A helper sent to sleep may still be returning from its last split point (its flag there
  // is cleared before its search has quite let go). Waiting for its work flag orders all it
  // did before whatever the caller does next, such as preparing the next search.
  for (int i = n; i < MAX_SEARCH_THREADS; ++i)
    while (Threads.threads[i].searching) std::this_thread::yield();
}

void start_main_search() {
  SearchThread& t0 = main_thread();
  std::unique_lock<std::mutex> held(t0.state_lock);
  wait_until_main_sleeps(held);
  // The GUI's answers to the previous search (a late "stop" or "ponderhit") are forgotten.
  Signals.answer_now = false;
  Signals.ponderhit_received = false;
  answer_pending = true;
  t0.sleep_requested = false;
  t0.wake_event.signal();
}

void stop_search() {
  SearchThread& t0 = main_thread();
  std::unique_lock<std::mutex> held(t0.state_lock);
  raise_stop(STOP_BY_GUI);
  wait_until_main_sleeps(held);
}

void wait_for_main_idle() {
  std::unique_lock<std::mutex> held(main_thread().state_lock);
  wait_until_main_sleeps(held);
}

bool main_search_running() { return answer_pending; }

void search_answered() { answer_pending = false; }

// The test of answer_now and ponderhit_received and the raising of stop_at_ponderhit happen
// under thread 0's state lock, as does ponderhit's raising of ponderhit_received and its
// test of stop_at_ponderhit: so either ponderhit sees the raised flag and releases the
// search, or the search sees the ponderhit and does not park.
void park_until_stop() {
  SearchThread& t0 = main_thread();
  std::unique_lock<std::mutex> held(t0.state_lock);
  if (Signals.answer_now || Signals.ponderhit_received) return;
  Signals.stop_at_ponderhit = true;
  while (!Signals.answer_now) t0.wake_event.wait(held);
}

void ponderhit() {
  SearchThread& t0 = main_thread();
  {
    std::unique_lock<std::mutex> held(t0.state_lock);
    if (Signals.ponder) Signals.ponderhit_received = true;
    Signals.ponder = false;
    if (Signals.stop_at_ponderhit && !t0.sleep_requested) {
      raise_stop(STOP_BY_GUI);
      wait_until_main_sleeps(held);
      return;
    }
  }
  // The clock counts from now on.
  wake_timer();
}

void request_stop(StopCause cause) {
  // Outside pondering a decision of the search itself only raises stop, without the lock:
  // a search never starts pondering again, so no "ponderhit" can race with it, and the
  // timer, which decides under its own state lock, never takes a second one.
  if (cause == STOP_LIMIT_REACHED || (cause == STOP_TIME_UP && !Signals.ponder)) {
    Signals.stop = true;
    return;
  }
  const std::lock_guard<std::mutex> held(main_thread().state_lock);
  raise_stop(cause);
}

void helper_loop(SearchThread& helper) { serve_split_points(helper, nullptr); }

void wait_for_helpers(SearchThread& master, SplitPoint& own_split) {
  serve_split_points(master, &own_split);
}
