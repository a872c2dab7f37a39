// Engine identification text.
#include "uci/identity.h"

#include <iomanip>
#include <sstream>

namespace {

const char* const ENGINE_NAME = "Halcyra ";
const char* const AUTHOR = "Quorvath";
const char* const VERSION_TEXT = HALCYRA_VERSION;
// A tag such as a branch name for date-stamped builds; none is set.
const char* const TAG_TEXT = "";
const std::string MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec";
constexpr size_t MONTH_WIDTH = 4;  // three letters and a blank

// "Mmm dd yyyy" as yymmdd; the compiler writes a one-digit day with a leading blank, which
// the word-wise reading absorbs.
std::string compact_date(const std::string& build_date) {
  std::istringstream words(build_date);
  std::string month, year;
  int day = 0;
  words >> month >> day >> year;
  const size_t at = MONTHS.find(month);
  const int month_number =
      (month.empty() || at == std::string::npos) ? 0 : int(at / MONTH_WIDTH) + 1;
  std::ostringstream text;
  text << (year.size() >= 2 ? year.substr(year.size() - 2) : year) << std::setfill('0')
       << std::setw(2) << month_number << std::setw(2) << day;
  return text.str();
}

}  // namespace

std::string engine_identity(bool uci_form) {
  return identity_text(VERSION_TEXT, __DATE__, uci_form);
}

std::string identity_text(const std::string& version, const std::string& build_date,
                          bool uci_form) {
  std::string text = ENGINE_NAME;
  text += version.empty() ? std::string(TAG_TEXT) + " " + compact_date(build_date) : version;
  text += uci_form ? "\nid author " : " by ";
  return text + AUTHOR;
}
