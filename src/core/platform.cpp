// Operating-system queries and standard-stream set-up.
#include "core/platform.h"

#include <istream>
#include <streambuf>
#include <thread>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <bitset>
#include <cstdio>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace {

int machine_processors() {
  const unsigned reported = std::thread::hardware_concurrency();  // 0 when unknown
  return reported > 0 ? static_cast<int>(reported) : 1;
}

}  // namespace

int available_processors() {
#if defined(_WIN32)
  // Within the process's processor group; a mask of 0 (not expected) falls back below.
  DWORD_PTR process_mask = 0, system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) {
    // Each set bit of the mask is one processor, so a mask of 0x0F gives 4.
    const size_t count = std::bitset<sizeof(DWORD_PTR) * 8>(process_mask).count();
    if (count > 0) return static_cast<int>(count);
  }
#elif defined(__linux__)
  // The fixed-size set covers 1,024 processors; a larger machine fails the call and gets
  // the machine's count.
  cpu_set_t mask;
  CPU_ZERO(&mask);
  // Pid 0 asks for the mask of the calling thread.
  if (sched_getaffinity(0, sizeof(mask), &mask) == 0) {
    const int count = CPU_COUNT(&mask);
    if (count > 0) return count;
  }
#endif
  return machine_processors();
}

void prepare_standard_streams() {
#if defined(_WIN32)
  _setmode(_fileno(stdin), _O_BINARY);
#endif
}

bool LineReader::next(std::string& line) {
  using Traits = std::streambuf::traits_type;
  line.clear();
  std::streambuf* source = input.rdbuf();
  // After a final line without a line end, the end-of-file state set below makes the following
  // call return false here.
  if (source == nullptr || !input.good()) return false;
  // The flag moves into a local, so it affects only the first byte of this line. For "a", CR, LF,
  // LF, the first call returns "a" at the CR; the second skips one LF and returns an empty line at
  // the other.
  bool skip_line_feed = after_carriage_return;
  after_carriage_return = false;
  for (bool read_any = false;;) {
    const Traits::int_type c = source->sbumpc();
    if (Traits::eq_int_type(c, Traits::eof())) {
      // Reading from the buffer directly bypasses the stream's own state, so the end has to be
      // recorded by hand.
      input.setstate(std::ios::eofbit);
      return read_any;
    }
    const char ch = Traits::to_char_type(c);
    if (skip_line_feed) {
      skip_line_feed = false;
      if (ch == '\n') continue;
    }
    if (ch == '\n') return true;
    if (ch == '\r') {
      // Looking for an LF here could block, so the check is left to the next call.
      after_carriage_return = true;
      return true;
    }
    line.push_back(ch);
    read_any = true;
  }
}
