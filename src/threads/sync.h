// Thread primitives on the standard library: the cache-line size that shared records are
// laid out by, the spin lock of the short critical sections of splitting, and the
// auto-reset wake-up event that a sleeping thread waits on under its own state lock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Records written by one thread and read by others at every node sit on cache lines of
// their own, so that a write to one never slows down the readers of another.
constexpr int CACHE_LINE = 64;

// Tells the processor that the thread spins on a shared word, so that the spin yields the
// core's resources to its sibling and ends without a pipeline flush.
inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// One turn of a spin on a shared word that another thread is about to change: a pause, and
// now and then a yield of the processor, in case that thread has been descheduled (more
// threads than processors). `spins` counts the turns of this wait.
void spin_turn(int& spins);

// A lock for critical sections of a few dozen instructions taken by threads that each have
// a processor: taking a move from a shared selector, merging a result, booking helpers. A
// waiter spins on its own cached copy of the flag instead of sleeping in the kernel, and
// yields its processor now and then, in case the holder has been descheduled (more threads
// than processors). Usable with std::lock_guard and std::unique_lock.
class SpinLock {
 public:
  void lock() {
    while (locked_.exchange(true, std::memory_order_acquire)) wait_until_free();
  }
  bool try_lock() {
    return !locked_.load(std::memory_order_relaxed) &&
           !locked_.exchange(true, std::memory_order_acquire);
  }
  void unlock() { locked_.store(false, std::memory_order_release); }

 private:
  void wait_until_free();
  std::atomic<bool> locked_{false};
};

// Spins, and now and then yields the processor, until another thread has set the word to at
// least `value` (its writes before that store are then visible); for waits of microseconds.
void wait_until_at_least(const std::atomic<int>& word, int value);

// An auto-reset event: a signal is kept until one wait consumes it, so a signal sent before
// the wait begins is not lost. Both sides hold the same mutex (the owner's state lock).
class WakeEvent {
 public:
  // Sets the event; the caller holds the lock that waiters use.
  void signal();
  // Waits until the event is set and clears it; `held` is locked on entry and on return.
  void wait(std::unique_lock<std::mutex>& held);
  // As wait, but gives up after ms milliseconds; returns whether the event was set.
  bool wait_for(std::unique_lock<std::mutex>& held, int ms);
  // As wait, but gives up at the given moment; returns whether the event was set.
  bool wait_until(std::unique_lock<std::mutex>& held, std::chrono::steady_clock::time_point t);
  // Drops a signal nobody consumed; only while no thread uses the event.
  void reset() { signalled_ = false; }

 private:
  std::condition_variable condition_;
  bool signalled_ = false;
};
