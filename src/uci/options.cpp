// UCI options: the option table with its 27 declarations, the acceptance rules for new
// values and the "uci" listing.
#include "uci/options.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr int MAX_PROCESSORS = 32;
// From this many processors on, splitting pays only at a greater remaining depth.
constexpr int MANY_PROCESSORS = 8;
constexpr int MIN_SPLIT_DEPTH_FEW = 4;
constexpr int MIN_SPLIT_DEPTH_MANY = 7;

const char* const TRUE_TEXT = "true";
const char* const FALSE_TEXT = "false";

// C-library decimal reading (leading white space, optional sign, digits up to the first
// non-digit, 0 without digits), saturated to the 32-bit range so that an over-long number
// is simply out of every spin range instead of undefined.
int32_t decimal_value(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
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

}  // namespace

OptionTable Options = make_option_table(processor_count());

int UciOption::value() const {
  if (type == "spin") return decimal_value(current_text);
  return current_text == TRUE_TEXT ? 1 : 0;
}

bool UciOption::assign(const std::string& text) {
  // 1. An empty text is never a value.
  if (text.empty()) return false;
  // 2. Check and button options take exactly "true" or "false"; all others never take them.
  const bool flag_type = type == "check" || type == "button";
  if (flag_type != is_truth_text(text)) return false;
  // 3. A spin value must lie within its bounds; the text itself is kept as given.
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

int processor_count() {
  const unsigned reported = std::thread::hardware_concurrency();  // 0 when unknown
  return static_cast<int>(std::clamp<unsigned>(reported, 1, MAX_PROCESSORS));
}

OptionTable make_option_table(int processors) {
  const int cpus = std::clamp(processors, 1, MAX_PROCESSORS);
  const int min_split_depth = cpus >= MANY_PROCESSORS ? MIN_SPLIT_DEPTH_MANY : MIN_SPLIT_DEPTH_FEW;
  OptionTable o;
  o.emplace("Use Search Log", make_check(o, false));
  o.emplace("Search Log Filename", make_string(o, "SearchLog.txt"));
  o.emplace("Book File", make_string(o, "book.bin"));
  o.emplace("Best Book Move", make_check(o, false));
  o.emplace("Mobility (Middle Game)", make_spin(o, 100, 0, 200));
  o.emplace("Mobility (Endgame)", make_spin(o, 100, 0, 200));
  o.emplace("Passed Pawns (Middle Game)", make_spin(o, 100, 0, 200));
  o.emplace("Passed Pawns (Endgame)", make_spin(o, 100, 0, 200));
  o.emplace("Space", make_spin(o, 100, 0, 200));
  o.emplace("Aggressiveness", make_spin(o, 100, 0, 200));
  o.emplace("Cowardice", make_spin(o, 100, 0, 200));
  o.emplace("Min Split Depth",
            make_spin(o, min_split_depth, MIN_SPLIT_DEPTH_FEW, MIN_SPLIT_DEPTH_MANY));
  o.emplace("Max Threads per Split Point", make_spin(o, 5, 4, 8));
  o.emplace("Threads", make_spin(o, cpus, 1, MAX_PROCESSORS));
  o.emplace("Use Sleeping Threads", make_check(o, false));
  o.emplace("Hash", make_spin(o, 32, 4, 8192));
  o.emplace("Clear Hash", make_button(o));
  o.emplace("Ponder", make_check(o, true));
  o.emplace("OwnBook", make_check(o, true));
  o.emplace("MultiPV", make_spin(o, 1, 1, 500));
  o.emplace("Skill Level", make_spin(o, 20, 0, 20));
  o.emplace("Emergency Move Horizon", make_spin(o, 40, 0, 50));
  o.emplace("Emergency Base Time", make_spin(o, 200, 0, 30000));
  o.emplace("Emergency Move Time", make_spin(o, 70, 0, 5000));
  o.emplace("Minimum Thinking Time", make_spin(o, 20, 0, 5000));
  o.emplace("UCI_Chess960", make_check(o, false));
  o.emplace("UCI_AnalyseMode", make_check(o, false));
  return o;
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
