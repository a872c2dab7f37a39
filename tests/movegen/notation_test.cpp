// Move notation: UCI text in both directions and SAN with disambiguation and check suffixes.
#include "movegen/notation.h"

#include <gtest/gtest.h>

#include <string>

#include "movegen/movegen.h"
#include "position/position.h"

namespace {

// The text comes from the move code and the mode flag alone, without a position. En passant
// carries no mark of its own, and the promotion letter is lower case for both colours, as h2g1r
// shows for Black.
TEST(UciText, SpecialCodesAndPromotionLetters) {
  EXPECT_EQ(uci_move_text(NO_MOVE, false), "(none)");
  EXPECT_EQ(uci_move_text(NULL_MOVE, false), "0000");
  EXPECT_EQ(uci_move_text(NULL_MOVE, true), "0000");
  EXPECT_EQ(uci_move_text(encode_move(SQ_E2, SQ_E4), false), "e2e4");
  EXPECT_EQ(uci_move_text(encode_en_passant(SQ_E5, SQ_D6), false), "e5d6");
  EXPECT_EQ(uci_move_text(encode_promotion(SQ_A7, SQ_A8, QUEEN), false), "a7a8q");
  EXPECT_EQ(uci_move_text(encode_promotion(SQ_H2, SQ_G1, ROOK), true), "h2g1r");
  EXPECT_EQ(uci_move_text(encode_promotion(SQ_B7, SQ_C8, BISHOP), false), "b7c8b");
  EXPECT_EQ(uci_move_text(encode_promotion(SQ_B7, SQ_B8, KNIGHT), false), "b7b8n");
}

// Reading UCI text: only the exact output form of a legal move is accepted.
struct ParseCase {
  const char* name;
  const char* fen;
  // Sets how the FEN is read and with it which text castling has: the king's two-step in standard
  // mode, king takes own rook in Chess960.
  bool chess960;
  const char* text;
  // NO_MOVE marks a row whose text must be refused.
  Move expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name << ": " << c.text; }

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// The black king on e8 blocks the pawn, so e7e8q is well formed but not legal here. The next
// position moves that king to b7 and frees the square.
constexpr const char* PROMOTING = "4k3/4P3/8/8/8/8/8/K7 w - - 0 1";
constexpr const char* PROMOTING_WITH_ROOM = "8/1k2P3/8/8/8/8/8/K7 w - - 0 1";

// The refused rows differ from a good one by a single detail: letter case, a missing promotion
// letter or one trailing blank. The text 0000 is refused as well, although uci_move_text writes
// it, because the null move is not a legal move. Castling is encoded as king square and rook
// square in both modes, so e1g1 must yield the code from e1 to h1. In the Chess960 rows b1a1
// castles, while b1c1 is an ordinary king step.
const ParseCase PARSE_CASES[] = {
    {"plain_move", START_FEN, false, "e2e4", encode_move(SQ_E2, SQ_E4)},
    {"promotion_lower_case", PROMOTING_WITH_ROOM, false, "e7e8q",
     encode_promotion(SQ_E7, SQ_E8, QUEEN)},
    {"promotion_knight", PROMOTING_WITH_ROOM, false, "e7e8n",
     encode_promotion(SQ_E7, SQ_E8, KNIGHT)},
    {"promotion_upper_case_refused", PROMOTING_WITH_ROOM, false, "e7e8Q", NO_MOVE},
    {"promotion_without_letter_refused", PROMOTING_WITH_ROOM, false, "e7e8", NO_MOVE},
    {"blocked_promotion_refused", PROMOTING, false, "e7e8q", NO_MOVE},
    {"illegal_move_refused", START_FEN, false, "e2e5", NO_MOVE},
    {"upper_case_squares_refused", START_FEN, false, "E2E4", NO_MOVE},
    {"trailing_text_refused", START_FEN, false, "e2e4 ", NO_MOVE},
    {"empty_text_refused", START_FEN, false, "", NO_MOVE},
    {"null_move_text_refused", START_FEN, false, "0000", NO_MOVE},
    {"standard_castling", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "e1g1",
     encode_castling(SQ_E1, SQ_H1)},
    {"standard_castling_as_king_takes_rook_refused", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false,
     "e1h1", NO_MOVE},
    {"chess960_king_takes_rook", "4k3/8/8/8/8/8/8/RK6 w A - 0 1", true, "b1a1",
     encode_castling(SQ_B1, SQ_A1)},
    {"chess960_king_step_is_a_normal_move", "4k3/8/8/8/8/8/8/RK6 w A - 0 1", true, "b1c1",
     encode_move(SQ_B1, SQ_C1)},
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

// A row passes or fails on the returned code alone, so a refusal must come back as NO_MOVE.
TEST_P(ParseTest, FindsTheLegalMove) {
  const ParseCase& c = GetParam();
  Position pos;
  pos.set_from_fen(c.fen, c.chess960);
  EXPECT_EQ(parse_uci_move(pos, c.text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseTest, ::testing::ValuesIn(PARSE_CASES),
                         [](const ::testing::TestParamInfo<ParseCase>& row) {
                           // The row's name becomes part of the test's name, so two rows may not
                           // share one.
                           return std::string(row.param.name);
                         });

// Every legal move's text reads back as that move, in both modes.
TEST(UciText, EveryLegalMoveRoundTrips) {
  // The second position lets the g2 pawn promote both by stepping to g1 and by taking on h1. The
  // third has the king on g1 between rooks on f1 and h1, so neither rook stands on the a-file.
  const char* const fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/1P6/8/8/8/8/6p1/R3K2R b KQkq - 0 1",
      "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
  };
  for (const char* fen : fens)
    for (bool chess960 : {false, true}) {
      Position pos;
      // The position and uci_move_text must get the same flag. Otherwise castling would be written
      // in one form and looked for in the other.
      pos.set_from_fen(fen, chess960);
      for (const ScoredMove& sm : LegalMoves(pos))
        EXPECT_EQ(parse_uci_move(pos, uci_move_text(sm.move, chess960)), sm.move) << fen;
    }
}

// SAN of a legal move given in UCI text.
struct SanCase {
  const char* name;
  // Must be spelled exactly as fen_text writes it, because the test compares the position's text
  // with it at the end. An en-passant square may therefore stand here only if a pawn can take on
  // it.
  const char* fen;
  // UCI text in standard form, so castling is e1g1 or e1c1. It must be legal in the position.
  const char* move;
  const char* san;
};

void PrintTo(const SanCase& c, std::ostream* os) {
  *os << c.name << ": " << c.fen << " " << c.move;
}

// All three queens reach b2. The one on a1 shares its file with a3 and its rank with c1, so it
// needs the full square; a3 is told apart by its rank and c1 by its file.
constexpr const char* THREE_QUEENS = "4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1";

// Several rows come in pairs that differ in one fact. The knight on e2 also reaches c3, but while
// the rook on e7 pins it, b5c3 is plain Nc3; without the rook it is Nbc3. With a pawn on h7 the
// rook's check on a8 is mate; without it the king escapes to h7 and the suffix is a plus sign. In
// the castling mate the rook arriving on f1 gives the check, and the bishop on b3 also covers f7.
const SanCase SAN_CASES[] = {
    {"pawn_push", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", "e4"},
    {"pawn_capture", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "exd5"},
    {"en_passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
    {"piece_capture", "4k3/8/8/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", "Nxd5"},
    {"knights_by_file", "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
    {"rooks_by_rank", "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
    {"queen_by_square", THREE_QUEENS, "a1b2", "Qa1b2"},
    {"queen_by_rank", THREE_QUEENS, "a3b2", "Q3b2"},
    {"queen_by_file", THREE_QUEENS, "c1b2", "Qcb2"},
    {"pinned_knight_not_counted", "4k3/4r3/8/1N6/8/8/4N3/4K3 w - - 0 1", "b5c3", "Nc3"},
    {"free_knight_counted", "4k3/8/8/1N6/8/8/4N3/4K3 w - - 0 1", "b5c3", "Nbc3"},
    {"promotion_with_check", "8/4P3/8/8/k7/8/8/4K3 w - - 0 1", "e7e8q", "e8=Q+"},
    {"under_promotion", "8/4P3/8/8/k7/8/8/4K3 w - - 0 1", "e7e8n", "e8=N"},
    {"capture_promotion", "3r1k2/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", "exd8=Q+"},
    {"king_side_castling", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O"},
    {"queen_side_castling_check", "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", "O-O-O+"},
    {"castling_mates", "4rkr1/4p1p1/8/8/8/1B6/8/4K2R w K - 0 1", "e1g1", "O-O#"},
    {"back_rank_mate", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "Ra8#"},
    {"check_not_mate", "6k1/5pp1/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "Ra8+"},
    {"black_king_move", "8/8/8/8/8/8/8/K5k1 b - - 0 1", "g1h2", "Kh2"},
};

class SanTest : public ::testing::TestWithParam<SanCase> {};

TEST_P(SanTest, TextAndUnchangedPosition) {
  const SanCase& c = GetParam();
  Position pos;
  pos.set_from_fen(c.fen, false);
  const Move m = parse_uci_move(pos, c.move);
  // Stops on a mistyped row here, before NO_MOVE reaches san_move_text and gives a misleading
  // text.
  ASSERT_NE(m, NO_MOVE);
  // Taken before the SAN call, so that any trace the call leaves in the position shows up below.
  // The FEN text is compared as well, which also covers the move counters.
  const Key key = pos.key();
  EXPECT_EQ(san_move_text(pos, m), c.san);
  EXPECT_EQ(pos.key(), key);
  EXPECT_EQ(pos.fen_text(), c.fen);
}

INSTANTIATE_TEST_SUITE_P(Cases, SanTest, ::testing::ValuesIn(SAN_CASES),
                         [](const ::testing::TestParamInfo<SanCase>& row) {
                           return std::string(row.param.name);
                         });

// The two formats agree on the text for NO_MOVE but not for the null move, which is 0000 in UCI.
TEST(SanText, SpecialCodes) {
  Position pos;
  pos.set_from_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1", false);
  EXPECT_EQ(san_move_text(pos, NO_MOVE), "(none)");
  EXPECT_EQ(san_move_text(pos, NULL_MOVE), "(null)");
}

}  // namespace
