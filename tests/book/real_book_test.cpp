// Opening book against a real Polyglot book (Debian's gnuchess-book), when it is installed:
// every probe of known openings gives a legal move that the book lists for the position.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "book/polyglot_book.h"
#include "book/polyglot_key.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "position/position.h"
#include "support/book_file.h"

namespace {

const char* const REAL_BOOK = "/usr/share/games/gnuchess/book.bin";
const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A listed entry: its move field and the move as text read from the field by the test
// (origin and destination as written, so castling is the king onto its rook).
struct Listed {
  uint16_t field;
  std::string text;
};

std::vector<Listed> listed_moves(const std::vector<BookEntry>& entries, Key key) {
  std::vector<Listed> listed;
  for (const BookEntry& e : entries) {
    if (e.key != key || e.weight == 0) continue;
    std::string text = square_name((e.move >> 6) & 63) + square_name(e.move & 63);
    const int promotion = (e.move >> 12) & 7;
    if (promotion) text += "nbrq"[promotion - 1];
    listed.push_back({e.move, text});
  }
  return listed;
}

// A move written the book's way.
std::string as_book_text(Move m) {
  std::string text = square_name(from_square(m)) + square_name(to_square(m));
  if (kind_of(m) == PROMOTION) text += "nbrq"[promotion_type(m) - KNIGHT];
  return text;
}

struct Opening {
  const char* name;
  const char* moves;   // from the start position
  const char* listed;  // one move the book lists there, written the book's way
};

const Opening OPENINGS[] = {
    {"start", "", "e2e4"},
    {"king_pawn", "e2e4", "c7c5"},
    {"sicilian", "e2e4 c7c5", "g1f3"},
    {"queens_gambit", "d2d4 d7d5 c2c4", "e7e6"},
    // White castles here: the book writes it as e1h1.
    {"ruy_lopez_main_line", "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6", "e1h1"},
    // Black's e7e5 stands beside White's d5 pawn: the key counts the en-passant file.
    {"czech_benoni", "d2d4 g8f6 c2c4 c7c5 d4d5 e7e5", "b1c3"},
};

constexpr int PROBES_PER_POSITION = 50;

class RealBook : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::ifstream(REAL_BOOK)) GTEST_SKIP() << REAL_BOOK << " is not installed";
  }
};

TEST_F(RealBook, ProbesGiveLegalMovesListedForThePosition) {
  const std::vector<BookEntry> entries = read_book_entries(REAL_BOOK);
  ASSERT_FALSE(entries.empty());
  ASSERT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                             [](const BookEntry& a, const BookEntry& b) { return a.key < b.key; }));
  Book book;
  for (const Opening& opening : OPENINGS) {
    SCOPED_TRACE(opening.name);
    Position pos;
    pos.set_from_fen(START_FEN, false);
    std::vector<PositionState> states(32);
    std::istringstream moves(opening.moves);
    std::string word;
    for (int ply = 0; moves >> word; ++ply) {
      const Move m = parse_uci_move(pos, word);
      ASSERT_NE(m, NO_MOVE) << word;
      pos.make_move(m, states[ply]);
    }
    const std::vector<Listed> listed = listed_moves(entries, polyglot_key(pos));
    ASSERT_FALSE(listed.empty()) << "the book has no entry for " << pos.fen_text();
    auto is_listed = [&](const std::string& text) {
      return std::any_of(listed.begin(), listed.end(),
                         [&](const Listed& l) { return l.text == text; });
    };
    EXPECT_TRUE(is_listed(opening.listed)) << opening.listed;

    // Every listed entry stands for the legal move of the same squares.
    for (const Listed& l : listed) {
      const Move m = decode_book_move(pos, l.field);
      EXPECT_NE(m, NO_MOVE) << l.text;
      if (m != NO_MOVE) {
        EXPECT_EQ(as_book_text(m), l.text);
      }
    }
    for (int i = 0; i < PROBES_PER_POSITION; ++i) {
      const Move m = book.probe(pos, REAL_BOOK, i % 2 == 1);
      ASSERT_TRUE(LegalMoves(pos).contains(m)) << uci_move_text(m, false);
      EXPECT_TRUE(is_listed(as_book_text(m))) << as_book_text(m);
    }
  }
}

}  // namespace
