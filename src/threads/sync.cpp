// Thread primitives.
#include "threads/sync.h"

#include <chrono>
#include <thread>

namespace {

// Spins between yields of the processor while a spin lock is held by another thread.
constexpr int SPINS_BEFORE_YIELD = 256;

}  // namespace

void SpinLock::wait_until_free() {
  // A relaxed read is enough, since seeing the flag clear grants nothing: lock() must still win
  // its exchange, and comes back here if another thread was faster.
  for (int spins = 0; locked_.load(std::memory_order_relaxed); ++spins) {
    cpu_relax();
    if (spins % SPINS_BEFORE_YIELD == SPINS_BEFORE_YIELD - 1) std::this_thread::yield();
  }
}

void spin_turn(int& spins) {
  cpu_relax();
  // The count is the caller's, so it runs on across calls: turns 256, 512 and so on yield.
  if (++spins % SPINS_BEFORE_YIELD == 0) std::this_thread::yield();
}

void wait_until_at_least(const std::atomic<int>& word, int value) {
  for (int spins = 0; word.load(std::memory_order_acquire) < value;) spin_turn(spins);
}

void WakeEvent::signal() {
  signalled_ = true;
  // One signal releases one waiter: the first to retake the mutex clears the flag, and the others
  // find it false and sleep on.
  condition_.notify_all();
}

void WakeEvent::wait(std::unique_lock<std::mutex>& held) {
  condition_.wait(held, [this] { return signalled_; });
  signalled_ = false;
}

bool WakeEvent::wait_until(std::unique_lock<std::mutex>& held,
                           std::chrono::steady_clock::time_point t) {
  const bool set = condition_.wait_until(held, t, [this] { return signalled_; });
  signalled_ = false;
  return set;
}

bool WakeEvent::wait_for(std::unique_lock<std::mutex>& held, int ms) {
  // The flag is tested before any sleep and again at the timeout, so even with ms 0 a kept signal
  // is consumed and returns true.
  const bool set =
      condition_.wait_for(held, std::chrono::milliseconds(ms), [this] { return signalled_; });
  signalled_ = false;
  return set;
}
