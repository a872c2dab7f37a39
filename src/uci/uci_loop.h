// UCI command loop: reads commands line by line, keeps the front end's position, answers
// the protocol and the console commands (d, flip, key, eval, perft).
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <string>

#include "core/search_limits.h"
#include "position/position.h"

// The states of the moves played by one "position" command, oldest first. A deque never
// moves its elements when it grows, so the position's state chain stays valid however long
// the move list is. Each "position" command starts a fresh set; whoever still walks the
// previous chain (a search copied from the position) keeps it alive through the shared
// pointer.
using SetupStates = std::deque<PositionState>;

// The loop's state across lines. The position evaluates with the command thread's own
// tables (COMMAND_THREAD); a search works on a copy of it.
struct CommandLoop {
  Position position;
  std::shared_ptr<SetupStates> setup_states;
  std::ostream& out;

  // Starts with the start position, Chess960 off.
  explicit CommandLoop(std::ostream& reply_stream);
  // Carries out one input line; returns false when the line was "quit".
  bool execute(const std::string& line);

  void set_position(std::istream& words);
  void set_option(std::istream& words);
  void go(std::istream& words);
  void count_perft(std::istream& words);
  void print_keys();
  void print_uci_listing();
};

// Runs the loop until "quit" or the end of input (which counts as "quit").
void uci_loop(std::istream& in, std::ostream& out);

// Reads the words after "go": limits for the side to move of pos and the search-move set.
// A number that is missing, malformed or outside 32 bits counts as not given; the other
// words are still read. "depth" is kept within 1..100; without a clock for the side to
// move and without another limit the search is infinite.
void parse_go(const Position& pos, std::istream& words, SearchLimits& limits,
              SearchMoves& search_moves);

// A whole word as a 32-bit decimal integer with an optional sign; false if it is not one.
bool parse_int32(const std::string& word, int32_t& value);
