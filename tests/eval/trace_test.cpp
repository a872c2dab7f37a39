// Evaluation trace: the exact breakdown text for the start position, a rich middlegame, a
// specialised endgame, and the final value seen from White with Black to move.
#include "eval/trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "eval_fixture.h"

namespace {

const char* const HEADER =
    "           Eval term |    White    |    Black    |     Total     \n"
    "                     |   MG    EG  |   MG    EG  |   MG     EG   \n"
    "---------------------+-------------+-------------+---------------\n";
const char* const SEPARATOR = "---------------------+-------------+-------------+---------------\n";

class TraceTest : public EvalTest {
 protected:
  static std::string trace_text(const std::string& fen) {
    Position pos;
    pos.set_from_fen(fen, false);
    load_eval_weights(pos.side());
    return evaluation_report(pos);
  }
};

// Start position: tempo (24, 11); the h-rooks are shut in beside their kings with castling
// rights left (-90, 0); knights 2, bishops 0, rooks 0, queen 0 moves give mobility (-124, -176),
// weighted (-122, -236); shelter of three pawns (192, 0); 8 safe space squares with factor 64.
TEST_F(TraceTest, StartPosition) {
  std::string expected = std::string(HEADER) +
                         "Material, PST, Tempo |   ---   --- |   ---   --- |  +0.12  +0.06 \n"
                         "  Material imbalance |   ---   --- |   ---   --- |  +0.00  +0.00 \n"
                         "               Pawns |   ---   --- |   ---   --- |  +0.00  +0.00 \n"
                         "             Knights |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
                         "             Bishops |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
                         "               Rooks | -0.45  0.00 | -0.45  0.00 |  +0.00  +0.00 \n"
                         "              Queens |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
                         "            Mobility | -0.62 -1.19 | -0.62 -1.19 |  +0.00  +0.00 \n"
                         "         King safety |  0.97  0.00 |  0.97  0.00 |  +0.00  +0.00 \n"
                         "             Threats |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
                         "        Passed pawns |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
                         "   Unstoppable pawns |   ---   --- |   ---   --- |  +0.00  +0.00 \n"
                         "               Space |  0.46  0.00 |  0.46  0.00 |  +0.00  +0.00 \n" +
                         SEPARATOR +
                         "               Total |   ---   --- |   ---   --- |  +0.12  +0.06 \n"
                         "\n"
                         "Uncertainty margin: White: +0.00, Black: +0.00\n"
                         "Scaling: 100.00% MG,   0.00% * 100.00% EG.\n"
                         "Total evaluation: 0.12";
  EXPECT_EQ(trace_text("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), expected);
}

// White attacks the castled black king with queen h5, knight g5 and bishop d3 and has a passed
// d-pawn. Term by term: psq (292, 259); imbalance -7; pawn chains (74, -6) against (63, -5),
// weighted (10, 0); rook e1 on an open file (43, 43), rook d8 on a half-open one (19, 19);
// mobility (137, 244) and (47, 104); Black's king: 3 ring attackers of weight 9 with 5
// adjacent attacks, h7 undefended and a supported queen contact check there, doubled with
// White to move: 13 + 18 + 0 - 6 + 12 = 37 units, penalty 553 against the shelter of 192;
// threats (53, 166) and (37, 117); d5 passer (120, 142) weighted (101, 147); space 12 and 7
// squares with factor 16. Phase 104: (1091 * 104 + 660 * 24) / 128 = 1010, rounded to 1008.
TEST_F(TraceTest, RichMiddlegame) {
  std::string expected = std::string(HEADER) +
                         "Material, PST, Tempo |   ---   --- |   ---   --- |  +1.47  +1.31 \n"
                         "  Material imbalance |   ---   --- |   ---   --- |  -0.04  -0.04 \n"
                         "               Pawns |   ---   --- |   ---   --- |  +0.05  +0.00 \n"
                         "             Knights |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
                         "             Bishops |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
                         "               Rooks |  0.22  0.22 |  0.10  0.10 |  +0.12  +0.12 \n"
                         "              Queens |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
                         "            Mobility |  0.68  1.65 |  0.23  0.70 |  +0.44  +0.95 \n"
                         "         King safety |  0.97  0.00 | -1.82  0.00 |  +2.79  +0.00 \n"
                         "             Threats |  0.27  0.84 |  0.19  0.59 |  +0.08  +0.25 \n"
                         "        Passed pawns |  0.51  0.74 |  0.00  0.00 |  +0.51  +0.74 \n"
                         "   Unstoppable pawns |   ---   --- |   ---   --- |  +0.00  +0.00 \n"
                         "               Space |  0.17  0.00 |  0.10  0.00 |  +0.07  +0.00 \n" +
                         SEPARATOR +
                         "               Total |   ---   --- |   ---   --- |  +5.51  +3.33 \n"
                         "\n"
                         "Uncertainty margin: White: +0.00, Black: +2.79\n"
                         "Scaling:  81.25% MG,  18.75% * 100.00% EG.\n"
                         "Total evaluation: 5.09";
  EXPECT_EQ(trace_text("3r1rk1/pb1nqppp/1p6/2pP2NQ/8/2PB4/PP3PPP/4RRK1 w - - 0 1"), expected);
}

// A specialised evaluator answers: every figure is zero and no tail follows.
TEST_F(TraceTest, SpecialisedEndgameShowsZeros) {
  std::string zero_row = " |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n";
  std::string zero_total = " |   ---   --- |   ---   --- |  +0.00  +0.00 \n";
  std::string expected = std::string(HEADER) + "Material, PST, Tempo" + zero_total +
                         "  Material imbalance" + zero_total + "               Pawns" + zero_total +
                         "             Knights" + zero_row + "             Bishops" + zero_row +
                         "               Rooks" + zero_row + "              Queens" + zero_row +
                         "            Mobility" + zero_row + "         King safety" + zero_row +
                         "             Threats" + zero_row + "        Passed pawns" + zero_row +
                         "   Unstoppable pawns" + zero_total + "               Space" + zero_row +
                         SEPARATOR + "               Total" + zero_total;
  EXPECT_EQ(trace_text("4k3/8/8/8/8/8/8/3QK3 w - - 0 1"), expected);
}

// The final line is White's view: minus the side-to-move value when Black is to move.
TEST_F(TraceTest, TotalEvaluationIsFromWhitesPointOfView) {
  const std::string fen = "3r1rk1/pb1nqppp/1p6/2pP2NQ/8/2PB4/PP3PPP/4RRK1 b - - 0 1";
  Position pos;
  pos.set_from_fen(fen, false);
  load_eval_weights(BLACK);
  int margin;
  Value v = evaluate_position(pos, margin);
  ASSERT_GT(v, -VALUE_DECISIVE);
  ASSERT_LT(v, 0);
  char tail[64];
  std::snprintf(tail, sizeof(tail), "\nTotal evaluation: %.2f", -v / 198.0);
  std::string text = trace_text(fen);
  ASSERT_GE(text.size(), std::string(tail).size());
  EXPECT_EQ(text.substr(text.size() - std::string(tail).size()), tail);
  char margin_text[64];
  std::snprintf(margin_text, sizeof(margin_text), "Black: %+.2f\n", margin / 198.0);
  EXPECT_NE(text.find(margin_text), std::string::npos);
}

}  // namespace
