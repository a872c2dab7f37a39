// Thread primitives.
#include "threads/sync.h"

#include <chrono>

void WakeEvent::signal() {
  signalled_ = true;
  condition_.notify_all();
}

void WakeEvent::wait(std::unique_lock<std::mutex>& held) {
  condition_.wait(held, [this] { return signalled_; });
  signalled_ = false;
}

bool WakeEvent::wait_for(std::unique_lock<std::mutex>& held, int ms) {
  const bool set =
      condition_.wait_for(held, std::chrono::milliseconds(ms), [this] { return signalled_; });
  signalled_ = false;
  return set;
}
