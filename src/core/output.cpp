// Output to the GUI under one lock.
#include "core/output.h"

#include <atomic>
#include <iostream>
#include <mutex>
#include <string>

namespace {

std::mutex output_lock;
// Atomic, so one thread can redirect the stream while another fetches it; the pointer does not own
// the stream.
std::atomic<std::ostream*> search_stream{&std::cout};

}  // namespace

void write_line(std::ostream& out, std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  // The line is complete before the lock is taken, leaving only write and flush under it.
  const std::lock_guard<std::mutex> hold(output_lock);
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
  out.flush();
}

std::ostream& search_output() { return *search_stream.load(); }

void set_search_output(std::ostream& out) { search_stream.store(&out); }
