// Castling in standard chess and Chess960: which castlings are generated, where king and
// rook land, the take-back, the UCI text of the move in both modes, and the castlings that
// a slider hidden behind the castling rook forbids in both modes.
#include <gtest/gtest.h>

#include <string>

#include "bench/perft.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "position/position.h"
#include "position/tree_walk.h"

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
    // Standard mode keeps the rights of a set-up with the king off the e-file, so it must
    // also see the slider that the castling rook shields (fuzzing found the king left en
    // prise: "position fen 4r3/3k4/8/8/8/8/6PP/qR1K1R2 w KQ - 0 1 moves f1f2 d7c6").
    {"standard_mode_queen_hidden_behind_castling_rook", "4r3/3k4/8/8/8/8/6PP/qR1K1R2 w KQ - 0 1",
     false, SQ_D1, SQ_B1, false, SQ_C1, SQ_D1, "d1b1"},
    {"standard_mode_other_side_unaffected_by_hidden_queen", "8/3k4/8/8/8/8/6PP/qR1K1R2 w KQ - 0 1",
     false, SQ_D1, SQ_F1, true, SQ_G1, SQ_F1, "d1f1"},
    {"standard_mode_king_on_e_file_rook_on_b_file", "4k3/8/8/8/8/8/8/qR2K3 w Q - 0 1", false, SQ_E1,
     SQ_B1, false, SQ_C1, SQ_D1, "e1c1"},
    {"standard_mode_king_stays_rook_uncovers_queen", "4k3/8/8/8/8/8/8/qRK5 w Q - 0 1", false, SQ_C1,
     SQ_B1, false, SQ_C1, SQ_D1, "c1a1"},
    {"standard_mode_black_rook_hidden_behind_castling_rook", "Rr1k4/8/8/8/8/8/8/4K3 b q - 0 1",
     false, SQ_D8, SQ_B8, false, SQ_C8, SQ_D8, "d8b8"},
    {"standard_mode_own_piece_behind_castling_rook", "4k3/8/8/8/8/8/8/NR1K4 w Q - 0 1", false,
     SQ_D1, SQ_B1, true, SQ_C1, SQ_D1, "d1b1"},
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

// No kind of generation offers a castling that the hidden slider forbids, and the
// plausibility test of hash and killer moves refuses it, in either mode.
TEST(CastlingHiddenSlider, NoKindOffersIt) {
  for (bool chess960 : {false, true}) {
    Position pos;
    pos.set_from_fen("4r3/3k4/8/8/8/8/6PP/qR1K1R2 w KQ - 0 1", chess960);
    PositionState states[2];
    int ply = 0;
    for (const char* text : {"f1f2", "d7c6"}) {
      const Move m = parse_uci_move(pos, text);
      ASSERT_NE(m, NO_MOVE) << text;
      pos.make_move(m, states[ply++]);
    }
    const Move castling = encode_castling(SQ_D1, SQ_B1);
    for (GenKind kind : {GEN_QUIETS, GEN_QUIET_CHECKS, GEN_PSEUDO_LEGAL, GEN_LEGAL}) {
      ScoredMove list[MOVE_LIST_SIZE];
      const ScoredMove* const last = generate_moves(pos, kind, list);
      for (const ScoredMove* it = list; it != last; ++it)
        EXPECT_NE(it->move, castling) << "kind " << kind << (chess960 ? " Chess960" : "");
    }
    EXPECT_FALSE(pos.is_plausible(castling)) << chess960;
    EXPECT_EQ(perft(pos, 3 * DEPTH_PER_PLY), 12689) << chess960;
  }
}

// Set-ups with the king off its usual square and a slider behind the castling rook (or
// reaching that square within the tree): the standard-mode tree must be the Chess960-mode
// tree (Chess960 mode has always run the hidden-slider test), and no legal move may leave
// the mover's king attacked.
struct HiddenSliderRow {
  const char* fen;
  int depth;  // plies
};

void PrintTo(const HiddenSliderRow& row, std::ostream* os) {
  *os << row.fen << " depth " << row.depth;
}

const HiddenSliderRow HIDDEN_SLIDER_ROWS[] = {
    {"4r3/3k4/8/8/8/8/6PP/qR1K1R2 w KQ - 0 1", 4},
    {"4r3/8/2k5/8/8/8/5RPP/qR1K4 w Q - 2 2", 4},
    {"4k3/8/8/8/8/8/8/rR1K4 w Q - 0 1", 4},
    {"4k3/8/8/8/8/8/8/qRK5 w Q - 0 1", 4},
    {"4k3/8/8/8/8/8/8/qR2K3 w Q - 0 1", 4},
    {"Qr1k1r2/6pp/8/8/8/8/3K4/4R3 b kq - 0 1", 4},
    {"r3k3/8/8/8/8/8/7P/1R1K4 w Q - 0 1", 4},
    {"r3k2r/8/8/8/8/8/PPPPPPPP/qR1K3R w KQkq - 0 1", 4},
};

class CastlingHiddenSliderPerft : public ::testing::TestWithParam<HiddenSliderRow> {};

TEST_P(CastlingHiddenSliderPerft, StandardModeCountsAsChess960) {
  const HiddenSliderRow& row = GetParam();
  Position standard, chess960;
  standard.set_from_fen(row.fen, false);
  chess960.set_from_fen(row.fen, true);
  EXPECT_EQ(perft(standard, row.depth * DEPTH_PER_PLY), perft(chess960, row.depth * DEPTH_PER_PLY));
}

TEST_P(CastlingHiddenSliderPerft, NoMoveLeavesTheKingAttacked) {
  for (bool mode : {false, true}) {
    Position pos;
    pos.set_from_fen(GetParam().fen, mode);
    walk_tree(pos, GetParam().depth - 1, [mode](const Position& node) {
      const Color mover = opponent(node.side());
      ASSERT_EQ(node.count(mover, KING), 1);
      ASSERT_FALSE(node.attackers(node.king_square(mover)) & node.color_pieces(node.side()))
          << node.fen_text() << (mode ? " Chess960" : "");
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, CastlingHiddenSliderPerft, ::testing::ValuesIn(HIDDEN_SLIDER_ROWS));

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
