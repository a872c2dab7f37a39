// Command lines read whatever their line end: LF, CR LF, a lone CR, or none at the end.
#include "core/platform.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct LineCase {
  const char* name;
  std::string input;
  std::vector<std::string> lines;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineEnds : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineEnds, GiveTheSameLines) {
  const LineCase& c = GetParam();
  std::istringstream in(c.input);
  LineReader reader(in);
  std::vector<std::string> lines;
  for (std::string line; reader.next(line);) lines.push_back(line);
  EXPECT_EQ(lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, LineEnds,
    ::testing::Values(LineCase{"lf", "uci\nisready\n", {"uci", "isready"}},
                      LineCase{"crlf", "uci\r\nisready\r\n", {"uci", "isready"}},
                      LineCase{"cr", "uci\risready\r", {"uci", "isready"}},
                      LineCase{"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
                      LineCase{"empty lines of each style", "\n\r\n\r\r\n", {"", "", "", ""}},
                      LineCase{"lf then cr ends two lines", "a\n\rb", {"a", "", "b"}},
                      LineCase{"crlf at the very end", "quit\r\n", {"quit"}},
                      LineCase{"blanks, tabs, Ctrl-Z and NUL bytes are kept",
                               std::string(" go\t\x1a\0x\r\ne", 10),
                               {std::string(" go\t\x1a\0x", 7), "e"}},
                      LineCase{"nothing", "", {}}),
    [](const ::testing::TestParamInfo<LineCase>& row) {
      std::string name;
      for (const char ch : std::string(row.param.name)) name += std::isalnum(ch) ? ch : '_';
      return name;
    });

// A GUI that ends "isready" with CR LF may wait for "readyok" before it sends anything
// more: the CR ends the line without a read of the LF behind it.
TEST(LineReader, CarriageReturnEndsTheLineWithoutReadingOn) {
  std::istringstream in("isready\r\nuci\n");
  LineReader reader(in);
  std::string line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "isready");
  EXPECT_EQ(in.tellg(), std::streampos(8));
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "uci");
  EXPECT_FALSE(reader.next(line));
}

}  // namespace
