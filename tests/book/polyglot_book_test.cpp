// Opening book: book files written by the tests into a temporary directory, probed for the
// weighted choice, the best-move flag, move decoding (castling, promotions, en passant),
// weights of 0, stream recovery after the last entry, short files and unusable names.
#include "book/polyglot_book.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "book/polyglot_key.h"
#include "movegen/notation.h"
#include "position/position.h"
#include "support/book_file.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const AFTER_E4_FEN = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
const char* const AFTER_D4_FEN = "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1";

// Probes with the position set up from a FEN; the move as UCI text, "(none)" for no move.
std::string probe_text(Book& book, const std::string& file, const std::string& fen,
                       bool pick_best = false) {
  Position pos;
  pos.set_from_fen(fen, false);
  return uci_move_text(book.probe(pos, file, pick_best), false);
}

// ---------------------------------------------------------------------------------------
// Decoding an entry's move field, directly and through a one-entry book.

struct DecodeCase {
  const char* name;
  const char* fen;
  bool chess960;
  const char* move;  // origin and destination as written in the book
  int promotion;     // the book's promotion piece number
  const char* expected;
  MoveKind kind;  // of the expected move
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name << ": " << c.fen; }

const char* const CASTLING_FEN = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
const char* const PROMOTION_FEN = "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1";

const DecodeCase DECODES[] = {
    {"plain_move", START_FEN, false, "g1f3", 0, "g1f3", NORMAL},
    {"white_short_castling", CASTLING_FEN, false, "e1h1", 0, "e1g1", CASTLING},
    {"white_long_castling", CASTLING_FEN, false, "e1a1", 0, "e1c1", CASTLING},
    {"black_short_castling", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, "e8h8", 0, "e8g8",
     CASTLING},
    {"castling_in_chess960_mode", CASTLING_FEN, true, "e1h1", 0, "e1h1", CASTLING},
    {"chess960_king_beside_rook", "4k3/8/8/8/8/8/8/RK6 w A - 0 1", true, "b1a1", 0, "b1a1",
     CASTLING},
    {"king_two_squares_is_not_book_castling", CASTLING_FEN, false, "e1g1", 0, "(none)", NORMAL},
    {"knight_promotion", PROMOTION_FEN, false, "a7a8", 1, "a7a8n", PROMOTION},
    {"bishop_promotion", PROMOTION_FEN, false, "a7a8", 2, "a7a8b", PROMOTION},
    {"rook_promotion_capturing", PROMOTION_FEN, false, "a7b8", 3, "a7b8r", PROMOTION},
    {"queen_promotion", PROMOTION_FEN, false, "a7a8", 4, "a7a8q", PROMOTION},
    {"black_knight_promotion", "4k3/8/8/8/8/8/p7/4K3 b - - 0 1", false, "a2a1", 1, "a2a1n",
     PROMOTION},
    {"promotion_without_piece", PROMOTION_FEN, false, "a7a8", 0, "(none)", NORMAL},
    {"piece_number_5", PROMOTION_FEN, false, "a7a8", 5, "(none)", NORMAL},
    {"piece_number_7", PROMOTION_FEN, false, "a7a8", 7, "(none)", NORMAL},
    {"promotion_piece_on_plain_move", START_FEN, false, "e2e4", 1, "(none)", NORMAL},
    {"en_passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false, "e5d6", 0, "e5d6", EN_PASSANT},
    {"not_a_move_of_the_piece", START_FEN, false, "e2e5", 0, "(none)", NORMAL},
    {"move_of_the_side_not_to_move", START_FEN, false, "e7e5", 0, "(none)", NORMAL},
    {"pinned_knight", "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", false, "e2c3", 0, "(none)", NORMAL},
    {"empty_origin", START_FEN, false, "e4e5", 0, "(none)", NORMAL},
};

class BookDecode : public BookFiles, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(BookDecode, EntryGivesTheLegalMoveItStandsFor) {
  const DecodeCase& c = GetParam();
  Position pos;
  pos.set_from_fen(c.fen, c.chess960);
  const uint16_t field = book_move_field(c.move, c.promotion);
  const Move direct = decode_book_move(pos, field);
  EXPECT_EQ(uci_move_text(direct, c.chess960), c.expected);
  if (direct != NO_MOVE) {
    EXPECT_EQ(kind_of(direct), c.kind);
  }

  Book book;
  const std::string file = write_book("one.bin", {{polyglot_key(pos), field, 1, 0}});
  EXPECT_EQ(book.probe(pos, file, false), direct);
  EXPECT_EQ(book.probe(pos, file, true), direct);
}

INSTANTIATE_TEST_SUITE_P(Rows, BookDecode, ::testing::ValuesIn(DECODES),
                         [](const ::testing::TestParamInfo<DecodeCase>& row) {
                           return std::string(row.param.name);
                         });

// ---------------------------------------------------------------------------------------
// The weighted choice.

struct WeightCase {
  const char* name;
  uint16_t e2e4_weight, d2d4_weight;
  bool e2e4_first;
};

void PrintTo(const WeightCase& c, std::ostream* os) { *os << c.name; }

const WeightCase WEIGHTINGS[] = {
    {"two_to_one_heavier_first", 2, 1, true},
    {"two_to_one_heavier_last", 2, 1, false},
    {"one_to_two", 1, 2, true},
};

// With draws that behave as independent uniform numbers, the count of e2e4 in N = 30000
// probes is binomial with p = 2/3 (or 1/3): standard deviation 81.6. The exact binomial
// tail beyond 420 of the mean is 2.6e-7 for one row, under 1e-6 for the three rows together.
constexpr int WEIGHT_PROBES = 30000;
constexpr int WEIGHT_TOLERANCE = 420;

class BookWeights : public BookFiles, public ::testing::WithParamInterface<WeightCase> {};

TEST_P(BookWeights, MovesComeInProportionToTheirWeights) {
  const WeightCase& c = GetParam();
  std::vector<BookEntry> entries = {book_entry(START_FEN, "e2e4", c.e2e4_weight),
                                    book_entry(START_FEN, "d2d4", c.d2d4_weight),
                                    book_entry(AFTER_E4_FEN, "c7c5", 5)};
  if (!c.e2e4_first) std::swap(entries[0], entries[1]);
  const std::string file = write_book("weights.bin", entries);

  Book book;
  Position pos;
  pos.set_from_fen(START_FEN, false);
  const Move e2e4 = parse_uci_move(pos, "e2e4"), d2d4 = parse_uci_move(pos, "d2d4");
  int e2e4_count = 0, d2d4_count = 0;
  for (int i = 0; i < WEIGHT_PROBES; ++i) {
    const Move m = book.probe(pos, file, false);
    e2e4_count += m == e2e4;
    d2d4_count += m == d2d4;
  }
  EXPECT_EQ(e2e4_count + d2d4_count, WEIGHT_PROBES);
  const int expected = WEIGHT_PROBES * c.e2e4_weight / (c.e2e4_weight + c.d2d4_weight);
  EXPECT_NEAR(e2e4_count, expected, WEIGHT_TOLERANCE);
}

INSTANTIATE_TEST_SUITE_P(Rows, BookWeights, ::testing::ValuesIn(WEIGHTINGS),
                         [](const ::testing::TestParamInfo<WeightCase>& row) {
                           return std::string(row.param.name);
                         });

constexpr int REPEATED_PROBES = 200;

TEST_F(BookFiles, BestBookMoveTakesTheLastOfRisingWeights) {
  const std::string file = write_book(
      "rising.bin", {book_entry(START_FEN, "e2e4", 1), book_entry(START_FEN, "d2d4", 2),
                     book_entry(START_FEN, "g1f3", 3), book_entry(START_FEN, "c2c4", 4)});
  Book book;
  for (int i = 0; i < REPEATED_PROBES; ++i)
    ASSERT_EQ(probe_text(book, file, START_FEN, true), "c2c4") << "probe " << i;
}

// Rows of entries for the start position with the only move each probe may give.
struct ZeroWeightCase {
  const char* name;
  uint16_t e2e4_weight, d2d4_weight;
  bool pick_best;
  const char* expected;
};

TEST_F(BookFiles, EntriesOfWeightZeroAreNeverChosen) {
  const ZeroWeightCase cases[] = {
      {"all_zero", 0, 0, false, "(none)"}, {"all_zero_best", 0, 0, true, "(none)"},
      {"zero_first", 0, 1, false, "d2d4"}, {"zero_first_best", 0, 1, true, "d2d4"},
      {"zero_last", 1, 0, false, "e2e4"},  {"zero_last_best", 1, 0, true, "e2e4"},
  };
  for (const ZeroWeightCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file =
        write_book(std::string(c.name) + ".bin", {book_entry(START_FEN, "e2e4", c.e2e4_weight),
                                                  book_entry(START_FEN, "d2d4", c.d2d4_weight),
                                                  book_entry(AFTER_E4_FEN, "e7e5", 1)});
    Book book;
    for (int i = 0; i < REPEATED_PROBES; ++i)
      ASSERT_EQ(probe_text(book, file, START_FEN, c.pick_best), c.expected) << "probe " << i;
  }
}

// ---------------------------------------------------------------------------------------
// The file: recovery after reading past its end, short files, offsets past 4 GiB.

TEST_F(BookFiles, BookStaysUsableAfterItsLastKeyIsProbed) {
  const std::vector<BookEntry> entries = {book_entry(START_FEN, "e2e4", 1),
                                          book_entry(AFTER_E4_FEN, "e7e5", 1),
                                          book_entry(AFTER_D4_FEN, "d7d5", 1)};
  const std::string file = write_book("three.bin", entries);
  auto by_key = [](const BookEntry& a, const BookEntry& b) { return a.key < b.key; };
  const Key last_key = std::max_element(entries.begin(), entries.end(), by_key)->key;
  const Key first_key = std::min_element(entries.begin(), entries.end(), by_key)->key;
  const char* fens[] = {START_FEN, AFTER_E4_FEN, AFTER_D4_FEN};
  const char* moves[] = {"e2e4", "e7e5", "d7d5"};
  int last = 0, first = 0;
  for (int i = 0; i < 3; ++i) {
    if (entries[i].key == last_key) last = i;
    if (entries[i].key == first_key) first = i;
  }

  Book book;
  EXPECT_EQ(probe_text(book, file, fens[last]), moves[last]);
  EXPECT_EQ(probe_text(book, file, fens[last]), moves[last]);
  EXPECT_EQ(probe_text(book, file, fens[first]), moves[first]);
  // Keys the book lacks, then every key of the book again.
  EXPECT_EQ(probe_text(book, file, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"), "(none)");
  EXPECT_EQ(probe_text(book, file, "4k3/8/8/8/8/8/8/4K3 b - - 0 1"), "(none)");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(probe_text(book, file, fens[i]), moves[i]);
}

TEST_F(BookFiles, OnlyWholeEntriesCount) {
  const std::string whole = book_entry_bytes(book_entry(START_FEN, "e2e4", 1));
  const struct {
    const char* name;
    std::string bytes;
    const char* expected;
  } cases[] = {
      {"empty", "", "(none)"},
      {"one_byte_short_of_an_entry", whole.substr(0, BOOK_ENTRY_SIZE - 1), "(none)"},
      {"one_entry", whole, "e2e4"},
      {"one_entry_and_a_partial_one", whole + whole.substr(0, 9), "e2e4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write_bytes(std::string(c.name) + ".bin", c.bytes);
    Book book;
    EXPECT_EQ(probe_text(book, file, START_FEN), c.expected);
    EXPECT_EQ(probe_text(book, file, START_FEN), c.expected);
  }
}

// A sparse file: 2^28 empty entries (key 0) then one real entry, which lies past byte 2^32.
TEST_F(BookFiles, EntriesPastFourGigabytesAreFound) {
  const uint64_t empty_entries = uint64_t(1) << 28;
  const std::string file = path("large.bin");
  std::error_code error;
  if (std::filesystem::space(dir, error).available < empty_entries * BOOK_ENTRY_SIZE)
    GTEST_SKIP() << "less free space than the file would take if it were not sparse";
  {
    std::ofstream out(file, std::ios::binary);
    ASSERT_TRUE(out);
  }
#if defined(_WIN32)
  GTEST_SKIP() << "no sparse files here";
#else
  std::filesystem::resize_file(file, empty_entries * BOOK_ENTRY_SIZE, error);
  struct stat info;
  if (error || stat(file.c_str(), &info) != 0 || info.st_blocks > 64)
    GTEST_SKIP() << "no sparse files here";
#endif
  {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << book_entry_bytes(book_entry(START_FEN, "d2d4", 1));
  }
  Book book;
  EXPECT_EQ(probe_text(book, file, START_FEN), "d2d4");
  EXPECT_EQ(book.entry_count, empty_entries + 1);
}

// ---------------------------------------------------------------------------------------
// Names: what the GUI sends is opened as given; only a regular file counts.

TEST_F(BookFiles, UnusableNamesGiveNoMoveAndNoMessage) {
  const std::string good = write_book("good.bin", {book_entry(START_FEN, "e2e4", 1)});
  std::filesystem::create_directory(path("directory.bin"));
#if defined(_WIN32)
  // Windows has no named pipes in the file system; NUL is its null device.
  const std::string names[] = {path("missing.bin"), path("directory.bin"), "NUL", ""};
#else
  const std::string fifo = path("fifo.bin");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string names[] = {path("missing.bin"), path("directory.bin"), fifo, "/dev/null", ""};
#endif

  Book book;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(probe_text(book, name, START_FEN), "(none)");
    EXPECT_EQ(probe_text(book, name, START_FEN), "(none)");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(book.file_name, "");
    // Changing back to a good book opens it again.
    EXPECT_EQ(probe_text(book, good, START_FEN), "e2e4");
  }
}

// On Linux, files under /proc are regular files whose end cannot be sought.
TEST_F(BookFiles, FileWithoutReadableSizeGivesOneInfoLine) {
  const std::string unsized = "/proc/self/status";
#if defined(_WIN32)
  GTEST_SKIP() << "a Linux file system";  // under Wine the file is there, but sized
#endif
  if (!std::filesystem::is_regular_file(unsized)) GTEST_SKIP() << "no " << unsized;
  const std::string good = write_book("good.bin", {book_entry(START_FEN, "e2e4", 1)});
  Book book;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(probe_text(book, unsized, START_FEN), "(none)");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "info string Failed to open book file " + unsized + "\n");
  EXPECT_EQ(probe_text(book, good, START_FEN), "e2e4");
}

// The process-wide book follows the name it is given: a new name closes the old book.
TEST_F(BookFiles, ProcessBookFollowsTheFileName) {
  const std::string e4_book = write_book("e4.bin", {book_entry(START_FEN, "e2e4", 1)});
  const std::string d4_book = write_book("d4.bin", {book_entry(START_FEN, "d2d4", 1)});
  Position pos;
  pos.set_from_fen(START_FEN, false);
  const struct {
    std::string file;
    const char* expected;
  } probes[] = {{e4_book, "e2e4"},
                {e4_book, "e2e4"},
                {d4_book, "d2d4"},
                {path("missing.bin"), "(none)"},
                {e4_book, "e2e4"}};
  for (const auto& p : probes)
    EXPECT_EQ(uci_move_text(find_book_move(pos, p.file, false), false), p.expected) << p.file;
}

}  // namespace
