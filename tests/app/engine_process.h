// Test helper: runs the real engine executable as a child process with pipes on its
// standard input, output and error, as a GUI would.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct EngineResult {
  std::string out;
  std::string err;
  int exit_code = -1;  // -1 when the engine did not exit normally (crash or time-out)
};

class EngineProcess {
 public:
  explicit EngineProcess(const std::vector<std::string>& args = {});
  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  // Writes text to the engine's input without closing it.
  bool write(const std::string& text);
  // Reads one line (without its line feed) from the engine's output; false on end of
  // output or when no whole line arrives within the time.
  bool read_line(std::string& line, int timeout_ms);
  // Writes the input, closes it and collects everything until the engine exits. Output
  // already read by read_line is not repeated.
  EngineResult finish(const std::string& input, int timeout_ms);
  pid_t process_id() const { return pid; }

 private:
  pid_t pid = -1;
  int in_fd = -1, out_fd = -1, err_fd = -1;
  std::string out_buffer;
};

// Runs one session: the input is written and closed, the whole output collected.
EngineResult run_engine(const std::string& input, const std::vector<std::string>& args = {},
                        int timeout_ms = 60000);

// Runs a shell command line and returns what it wrote on standard output; status receives
// its exit code, or -1 when it did not exit normally.
std::string run_shell(const std::string& command, int& status);
