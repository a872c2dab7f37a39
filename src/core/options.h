// Engine options: the process-wide table of every setting the GUI can change, stored as text
// and declared in insertion order for the "uci" listing. It sits in core so that every
// subsystem may read its settings without depending on the command loop.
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

// Every option with its default, built before main runs. The command loop changes values
// through "setoption"; everybody else reads them through option() below.
extern OptionTable Options;

// The option names, as declared to the GUI. Inline, so that every file refers to the same
// array: tables of names in headers (the tests' saved options) stay one definition.
inline constexpr char OPTION_USE_SEARCH_LOG[] = "Use Search Log";
inline constexpr char OPTION_SEARCH_LOG_FILENAME[] = "Search Log Filename";
inline constexpr char OPTION_BOOK_FILE[] = "Book File";
inline constexpr char OPTION_BEST_BOOK_MOVE[] = "Best Book Move";
inline constexpr char OPTION_MOBILITY_MG[] = "Mobility (Middle Game)";
inline constexpr char OPTION_MOBILITY_EG[] = "Mobility (Endgame)";
inline constexpr char OPTION_PASSED_PAWNS_MG[] = "Passed Pawns (Middle Game)";
inline constexpr char OPTION_PASSED_PAWNS_EG[] = "Passed Pawns (Endgame)";
inline constexpr char OPTION_SPACE[] = "Space";
inline constexpr char OPTION_AGGRESSIVENESS[] = "Aggressiveness";
inline constexpr char OPTION_COWARDICE[] = "Cowardice";
inline constexpr char OPTION_MIN_SPLIT_DEPTH[] = "Min Split Depth";
inline constexpr char OPTION_MAX_THREADS_PER_SPLIT[] = "Max Threads per Split Point";
inline constexpr char OPTION_THREADS[] = "Threads";
inline constexpr char OPTION_USE_SLEEPING_THREADS[] = "Use Sleeping Threads";
inline constexpr char OPTION_HASH[] = "Hash";
inline constexpr char OPTION_CLEAR_HASH[] = "Clear Hash";
inline constexpr char OPTION_PONDER[] = "Ponder";
inline constexpr char OPTION_OWN_BOOK[] = "OwnBook";
inline constexpr char OPTION_MULTI_PV[] = "MultiPV";
inline constexpr char OPTION_SKILL_LEVEL[] = "Skill Level";
inline constexpr char OPTION_EMERGENCY_MOVE_HORIZON[] = "Emergency Move Horizon";
inline constexpr char OPTION_EMERGENCY_BASE_TIME[] = "Emergency Base Time";
inline constexpr char OPTION_EMERGENCY_MOVE_TIME[] = "Emergency Move Time";
inline constexpr char OPTION_MINIMUM_THINKING_TIME[] = "Minimum Thinking Time";
inline constexpr char OPTION_CHESS960[] = "UCI_Chess960";
inline constexpr char OPTION_ANALYSE_MODE[] = "UCI_AnalyseMode";
// Declared only in a build with the tablebase library.
inline constexpr char OPTION_SYZYGY_PATH[] = "SyzygyPath";
inline constexpr char OPTION_SYZYGY_PROBE_DEPTH[] = "SyzygyProbeDepth";
inline constexpr char OPTION_SYZYGY_50_MOVE_RULE[] = "Syzygy50MoveRule";
inline constexpr char OPTION_SYZYGY_PROBE_LIMIT[] = "SyzygyProbeLimit";

// The option of a name from the list above. A name that is not in the table is a
// programming error: checked builds stop on an assertion; plain builds read a blank option
// (value 0, empty text) and never insert anything into the table.
UciOption& option(const char* name);
// Shorthands for the current value of an option that must exist.
inline int option_value(const char* name) { return option(name).value(); }
inline const std::string& option_text(const char* name) { return option(name).text(); }

// Logical processors this process may run on (its affinity mask), at least 1 and at most 32.
int processor_count();
// A fresh table of all options in declaration order; the processor count sets the defaults
// of "Threads" and "Min Split Depth".
OptionTable make_option_table(int processors);

// Adds the four tablebase options after the others (a build with the tablebase library
// declares them in the process table).
void add_tablebase_options(OptionTable& table);

// The options in declaration order, for the "uci" listing: one line per option, each
// beginning with a line feed ("\noption name ... type ..."), no final line feed.
std::string option_listing(const OptionTable& table = Options);
