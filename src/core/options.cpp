// UCI options: the option table with its 27 declarations, the acceptance rules for new
// values and the "uci" listing.
#include "core/options.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdint>
#include <vector>

#include "core/platform.h"
#include "core/types.h"

namespace {

constexpr int MAX_PROCESSORS = 32;
// Threads share nodes from 4 plies of remaining depth on, whatever the processor count: a
// split costs little, and 8 threads that split only from 7 plies waited for work 40 % of
// the time (under 20 % from 4 plies).
constexpr int MIN_SPLIT_DEPTH_LEAST = 4;
constexpr int MIN_SPLIT_DEPTH_MOST = 7;
constexpr int MIN_SPLIT_DEPTH_DEFAULT = 4;
// Every thread may work at one node: the nodes near the root hold most of the work.
constexpr int THREADS_PER_SPLIT_LEAST = 4;
constexpr int THREADS_PER_SPLIT_MOST = 8;
constexpr int THREADS_PER_SPLIT_DEFAULT = 8;

const char* const TRUE_TEXT = "true";
const char* const FALSE_TEXT = "false";

// C-library decimal reading (leading white space, optional sign, digits up to the first
// non-digit, 0 without digits), saturated to the 32-bit range so that an over-long number
// is simply out of every spin range instead of undefined.
int32_t decimal_value(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t magnitude = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > INT32_MAX) {
      magnitude = int64_t(INT32_MAX) + 1;
      break;
    }
  }
  const int64_t value = negative ? -magnitude : magnitude;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool is_truth_text(const std::string& text) { return text == TRUE_TEXT || text == FALSE_TEXT; }

// The option makers stamp the index as the number of options already in the table, so each
// option is made before its name is inserted.
UciOption make_flag(const OptionTable& table, bool flag, const char* type) {
  UciOption o;
  o.default_text = o.current_text = flag ? TRUE_TEXT : FALSE_TEXT;
  o.type = type;
  o.index = static_cast<int>(table.size());
  return o;
}

UciOption make_check(const OptionTable& table, bool flag) {
  return make_flag(table, flag, "check");
}

UciOption make_button(const OptionTable& table) { return make_flag(table, false, "button"); }

UciOption make_string(const OptionTable& table, const char* text) {
  UciOption o;
  o.default_text = o.current_text = text;
  o.type = "string";
  o.index = static_cast<int>(table.size());
  return o;
}

UciOption make_spin(const OptionTable& table, int32_t def, int32_t min, int32_t max) {
  UciOption o;
  o.default_text = o.current_text = std::to_string(def);
  o.type = "spin";
  o.min = min;
  o.max = max;
  o.index = static_cast<int>(table.size());
  return o;
}

// The process table: the engine's options, and those of the tablebases when the build has
// their library.
OptionTable make_process_table() {
  OptionTable table = make_option_table(processor_count());
#ifdef HALCYRA_SYZYGY
  add_tablebase_options(table);
#endif
  return table;
}

}  // namespace

OptionTable Options = make_process_table();

UciOption& option(const char* name) {
  const auto found = Options.find(name);
  assert(found != Options.end() && "unknown option name");
  if (found != Options.end()) return found->second;
  // Never reached from correct code; a fresh blank each time so nobody can change it.
  static UciOption blank;
  blank = UciOption{};
  return blank;
}

int UciOption::value() const {
  if (type == "spin") return decimal_value(current_text);
  return current_text == TRUE_TEXT ? 1 : 0;
}

bool UciOption::assign(const std::string& text) {
  if (text.empty()) return false;
  // Check and button options take exactly "true" or "false"; all others never take them.
  const bool flag_type = type == "check" || type == "button";
  if (flag_type != is_truth_text(text)) return false;
  // A spin value must lie within its bounds; the text itself is kept as given.
  if (type == "spin") {
    const int32_t v = decimal_value(text);
    if (v < min || v > max) return false;
  }
  current_text = text;
  return true;
}

bool OptionNameLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

int processor_count() { return std::clamp(available_processors(), 1, MAX_PROCESSORS); }

OptionTable make_option_table(int processors) {
  const int cpus = std::clamp(processors, 1, MAX_PROCESSORS);
  OptionTable o;
  o.emplace(OPTION_USE_SEARCH_LOG, make_check(o, false));
  o.emplace(OPTION_SEARCH_LOG_FILENAME, make_string(o, "SearchLog.txt"));
  o.emplace(OPTION_BOOK_FILE, make_string(o, "book.bin"));
  o.emplace(OPTION_BEST_BOOK_MOVE, make_check(o, false));
  o.emplace(OPTION_MOBILITY_MG, make_spin(o, 100, 0, 200));
  o.emplace(OPTION_MOBILITY_EG, make_spin(o, 100, 0, 200));
  o.emplace(OPTION_PASSED_PAWNS_MG, make_spin(o, 100, 0, 200));
  o.emplace(OPTION_PASSED_PAWNS_EG, make_spin(o, 100, 0, 200));
  o.emplace(OPTION_SPACE, make_spin(o, 100, 0, 200));
  o.emplace(OPTION_AGGRESSIVENESS, make_spin(o, 100, 0, 200));
  o.emplace(OPTION_COWARDICE, make_spin(o, 100, 0, 200));
  o.emplace(OPTION_MIN_SPLIT_DEPTH,
            make_spin(o, MIN_SPLIT_DEPTH_DEFAULT, MIN_SPLIT_DEPTH_LEAST, MIN_SPLIT_DEPTH_MOST));
  o.emplace(
      OPTION_MAX_THREADS_PER_SPLIT,
      make_spin(o, THREADS_PER_SPLIT_DEFAULT, THREADS_PER_SPLIT_LEAST, THREADS_PER_SPLIT_MOST));
  o.emplace(OPTION_THREADS, make_spin(o, cpus, 1, MAX_PROCESSORS));
  o.emplace(OPTION_USE_SLEEPING_THREADS, make_check(o, false));
  o.emplace(OPTION_HASH, make_spin(o, 32, 4, 8192));
  o.emplace(OPTION_CLEAR_HASH, make_button(o));
  o.emplace(OPTION_PONDER, make_check(o, true));
  o.emplace(OPTION_OWN_BOOK, make_check(o, true));
  o.emplace(OPTION_MULTI_PV, make_spin(o, 1, 1, 500));
  o.emplace(OPTION_SKILL_LEVEL, make_spin(o, 20, 0, 20));
  o.emplace(OPTION_EMERGENCY_MOVE_HORIZON, make_spin(o, 40, 0, 50));
  o.emplace(OPTION_EMERGENCY_BASE_TIME, make_spin(o, 200, 0, 30000));
  o.emplace(OPTION_EMERGENCY_MOVE_TIME, make_spin(o, 70, 0, 5000));
  o.emplace(OPTION_MINIMUM_THINKING_TIME, make_spin(o, 20, 0, 5000));
  o.emplace(OPTION_CHESS960, make_check(o, false));
  o.emplace(OPTION_ANALYSE_MODE, make_check(o, false));
  return o;
}

void add_tablebase_options(OptionTable& o) {
  o.emplace(OPTION_SYZYGY_PATH, make_string(o, "<empty>"));
  o.emplace(OPTION_SYZYGY_PROBE_DEPTH, make_spin(o, 1, 1, PLY_LIMIT));
  o.emplace(OPTION_SYZYGY_50_MOVE_RULE, make_check(o, true));
  o.emplace(OPTION_SYZYGY_PROBE_LIMIT, make_spin(o, 7, 0, 7));
}

std::string option_listing(const OptionTable& table) {
  std::vector<const OptionTable::value_type*> ordered(table.size());
  for (const auto& entry : table) {
    const size_t i = static_cast<size_t>(entry.second.index);
    if (i < ordered.size()) ordered[i] = &entry;
  }
  std::string text;
  for (const auto* entry : ordered) {
    if (!entry) continue;
    const UciOption& o = entry->second;
    text += "\noption name " + entry->first + " type " + o.type;
    if (o.type != "button") text += " default " + o.default_text;
    if (o.type == "spin") text += " min " + std::to_string(o.min) + " max " + std::to_string(o.max);
  }
  return text;
}
