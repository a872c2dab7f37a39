// Castling in standard chess and Chess960: which castlings are generated, where king and
// rook land, the take-back, and the UCI text of the move in both modes.
#include <gtest/gtest.h>

#include <string>

#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "position/position.h"

namespace {

struct CastlingCase {
  const char* name;
  const char* fen;
  bool chess960;
  Square king, rook;  // the move is coded as the king taking this rook
  bool generated;
  Square king_to, rook_to;
  const char* text;  // UCI text in the position's mode
};

void PrintTo(const CastlingCase& c, std::ostream* os) { *os << c.name << ": " << c.fen; }

const CastlingCase CASES[] = {
    // Standard chess: the king's two-square step, never through or out of check or into
    // an occupied square.
    {"white_king_side", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, SQ_E1, SQ_H1, true, SQ_G1,
     SQ_F1, "e1g1"},
    {"white_queen_side", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, SQ_E1, SQ_A1, true, SQ_C1,
     SQ_D1, "e1c1"},
    {"black_king_side", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, SQ_E8, SQ_H8, true, SQ_G8,
     SQ_F8, "e8g8"},
    {"black_queen_side", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, SQ_E8, SQ_A8, true, SQ_C8,
     SQ_D8, "e8c8"},
    {"through_attacked_square", "4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", false, SQ_E1, SQ_H1, false,
     SQ_G1, SQ_F1, "e1g1"},
    {"attacked_rook_path_is_fine", "1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, SQ_E1, SQ_A1, true,
     SQ_C1, SQ_D1, "e1c1"},
    {"out_of_check", "4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", false, SQ_E1, SQ_H1, false, SQ_G1, SQ_F1,
     "e1g1"},
    {"into_occupied_square", "4k3/8/8/8/8/8/8/R3K1NR w KQ - 0 1", false, SQ_E1, SQ_H1, false, SQ_G1,
     SQ_F1, "e1g1"},
    {"rook_path_occupied", "4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", false, SQ_E1, SQ_A1, false, SQ_C1,
     SQ_D1, "e1c1"},
    // Chess960: king takes rook, any placement.
    {"king_and_rook_adjacent", "4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true, SQ_F1, SQ_G1, true, SQ_G1,
     SQ_F1, "f1g1"},
    {"king_on_g_file_stays", "4k3/8/8/8/8/8/8/6KR w H - 0 1", true, SQ_G1, SQ_H1, true, SQ_G1,
     SQ_F1, "g1h1"},
    {"king_on_b_file", "4k3/8/8/8/8/8/8/RK6 w A - 0 1", true, SQ_B1, SQ_A1, true, SQ_C1, SQ_D1,
     "b1a1"},
    {"rook_lands_on_king_square", "4k3/8/8/8/8/8/8/1R1K4 w B - 0 1", true, SQ_D1, SQ_B1, true,
     SQ_C1, SQ_D1, "d1b1"},
    {"king_side_rook_lands_on_king_square", "4k3/8/8/8/8/8/8/5K1R w H - 0 1", true, SQ_F1, SQ_H1,
     true, SQ_G1, SQ_F1, "f1h1"},
    {"queen_side_king_stays_rook_jumps", "4k3/8/8/8/8/8/8/1RK5 w B - 0 1", true, SQ_C1, SQ_B1, true,
     SQ_C1, SQ_D1, "c1b1"},
    {"black_king_on_b_file", "rk6/8/8/8/8/8/8/4K3 b a - 0 1", true, SQ_B8, SQ_A8, true, SQ_C8,
     SQ_D8, "b8a8"},
    {"slider_hidden_behind_castling_rook", "4k3/8/8/8/8/8/8/rR1K4 w B - 0 1", true, SQ_D1, SQ_B1,
     false, SQ_C1, SQ_D1, "d1b1"},
    {"queen_hidden_behind_castling_rook", "4r3/3k4/8/8/8/8/6PP/qR1K1R2 w BF - 0 1", true, SQ_D1,
     SQ_B1, false, SQ_C1, SQ_D1, "d1b1"},
    {"other_side_unaffected_by_hidden_queen", "8/3k4/8/8/8/8/6PP/qR1K1R2 w BF - 0 1", true, SQ_D1,
     SQ_F1, true, SQ_G1, SQ_F1, "d1f1"},
    {"king_path_crosses_other_rook", "4k3/8/8/8/8/8/8/1KR3R1 w G - 0 1", true, SQ_B1, SQ_G1, false,
     SQ_G1, SQ_F1, "b1g1"},
    // Chess960 set-ups without Chess960 mode: the king's two-square step where the rank
    // allows it, king takes rook where the step would leave the board.
    {"standard_mode_king_on_b_file", "4k3/8/8/8/8/8/8/RK6 w A - 0 1", false, SQ_B1, SQ_A1, true,
     SQ_C1, SQ_D1, "b1a1"},
    {"standard_mode_king_on_g_file", "4k3/8/8/8/8/8/8/6KR w H - 0 1", false, SQ_G1, SQ_H1, true,
     SQ_G1, SQ_F1, "g1h1"},
    {"standard_mode_king_on_d_file", "4k3/8/8/8/8/8/8/1R1K4 w B - 0 1", false, SQ_D1, SQ_B1, true,
     SQ_C1, SQ_D1, "d1b1"},
    {"destination_held_by_other_piece", "4k3/8/8/8/8/8/8/1RKB4 w B - 0 1", true, SQ_C1, SQ_B1,
     false, SQ_C1, SQ_D1, "c1b1"},
};

class CastlingTest : public ::testing::TestWithParam<CastlingCase> {};

TEST_P(CastlingTest, GenerationMakeUnmakeAndText) {
  const CastlingCase& c = GetParam();
  Position pos;
  pos.set_from_fen(c.fen, c.chess960);
  const Move m = encode_castling(c.king, c.rook);
  const LegalMoves legal(pos);
  ASSERT_EQ(legal.contains(m), c.generated);
  if (!c.generated) {
    EXPECT_EQ(parse_uci_move(pos, c.text), NO_MOVE);
    return;
  }
  EXPECT_EQ(uci_move_text(m, c.chess960), c.text);
  EXPECT_EQ(parse_uci_move(pos, c.text), m);

  const std::string before = pos.fen_text();
  const Key key = pos.key();
  const Color us = pos.side();
  PositionState st;
  pos.make_move(m, st);
  EXPECT_EQ(pos.piece_on(c.king_to), make_piece(us, KING));
  EXPECT_EQ(pos.piece_on(c.rook_to), make_piece(us, ROOK));
  EXPECT_EQ(pos.king_square(us), c.king_to);
  EXPECT_EQ(pos.castling_rights() & color_rights(us), 0);
  EXPECT_EQ(pos.rule50(), 0);
  EXPECT_TRUE(pos.position_is_ok());
  for (Square s : {c.king, c.rook}) {
    if (s != c.king_to && s != c.rook_to) {
      EXPECT_TRUE(pos.is_empty(s)) << square_name(s);
    }
  }
  pos.unmake_move(m);
  EXPECT_EQ(pos.fen_text(), before);
  EXPECT_EQ(pos.key(), key);
  EXPECT_TRUE(pos.position_is_ok());
}

INSTANTIATE_TEST_SUITE_P(Cases, CastlingTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<CastlingCase>& row) {
                           return std::string(row.param.name);
                         });

// The same standard-chess castlings written in each mode: the king's step in standard
// mode, king takes rook in Chess960 mode, and each mode refuses the other's text.
TEST(CastlingText, EachModeReadsOnlyItsOwnForm) {
  Position standard, chess960;
  standard.set_from_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false);
  chess960.set_from_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true);
  const Move king_side = encode_castling(SQ_E1, SQ_H1), queen_side = encode_castling(SQ_E1, SQ_A1);
  EXPECT_EQ(uci_move_text(king_side, true), "e1h1");
  EXPECT_EQ(uci_move_text(queen_side, true), "e1a1");
  EXPECT_EQ(parse_uci_move(chess960, "e1h1"), king_side);
  EXPECT_EQ(parse_uci_move(chess960, "e1a1"), queen_side);
  EXPECT_EQ(parse_uci_move(chess960, "e1g1"), NO_MOVE);
  EXPECT_EQ(parse_uci_move(standard, "e1h1"), NO_MOVE);
  EXPECT_EQ(parse_uci_move(standard, "e1a1"), NO_MOVE);
  EXPECT_EQ(uci_move_text(encode_castling(SQ_E8, SQ_A8), false), "e8c8");
}

}  // namespace
