// Thread primitives on the standard library: the auto-reset wake-up event that a sleeping
// thread waits on under its own state lock.
#pragma once

#include <condition_variable>
#include <mutex>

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
  // Drops a signal nobody consumed; only while no thread uses the event.
  void reset() { signalled_ = false; }

 private:
  std::condition_variable condition_;
  bool signalled_ = false;
};
