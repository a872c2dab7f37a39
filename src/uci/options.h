// UCI options: the process-wide table of every setting the GUI can change, stored as text
// and declared in insertion order for the "uci" listing.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// One option. Values are kept as text; readers convert when they need a number.
struct UciOption {
  std::string default_text;
  std::string current_text;
  std::string type;  // "check", "spin", "string" or "button"
  int32_t min = 0;
  int32_t max = 0;
  int index = 0;

  // Integer value for "spin" (C-library decimal reading), otherwise 1 for "true", else 0.
  int value() const;
  const std::string& text() const { return current_text; }
  // Applies the acceptance rules; returns whether the text was taken.
  bool assign(const std::string& text);
};

// Case-insensitive lexicographic order of option names.
struct OptionNameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

using OptionTable = std::map<std::string, UciOption, OptionNameLess>;

// Every option with its default, built before main runs.
extern OptionTable Options;

// Logical processors as the OS reports them, at least 1 and at most 32.
int processor_count();
// A fresh table of all options in declaration order; the processor count sets the defaults
// of "Threads" and "Min Split Depth".
OptionTable make_option_table(int processors);

// The options in declaration order, for the "uci" listing: one line per option, each
// beginning with a line feed ("\noption name ... type ..."), no final line feed.
std::string option_listing(const OptionTable& table = Options);
