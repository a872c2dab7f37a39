// Operating-system queries and standard-stream set-up: the processors this process may run
// on, raw standard input on Windows, and command lines read whatever their line end.
#pragma once

#include <iosfwd>
#include <string>

// Logical processors in this process's affinity mask (sched_getaffinity on Linux,
// GetProcessAffinityMask on Windows), so that "taskset -c 0-3" gives 4; the machine's
// count where no mask can be read, and at least 1.
int available_processors();

// Puts standard input in binary mode on Windows, so that the C runtime neither turns CR LF
// into LF nor ends the input at a Ctrl-Z byte; line ends are then read as on every other
// platform. Output keeps the platform's text mode (CR LF on Windows). Nothing elsewhere.
void prepare_standard_streams();

// Reads command lines that end in LF, CR LF or a lone CR, as GUIs on different systems send
// them. A CR ends its line at once, without waiting for the next byte, since a GUI may send
// a command and then wait for the reply; an LF that directly follows that CR is skipped
// when the next line is read.
class LineReader {
 public:
  explicit LineReader(std::istream& in) : input(in) {}
  // The next line without its line end; false at the end of input or when a read fails
  // with nothing read.
  bool next(std::string& line);

 private:
  std::istream& input;
  bool after_carriage_return = false;
};
