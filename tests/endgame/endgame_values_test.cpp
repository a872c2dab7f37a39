// Endgame value functions: each rule on hand-worked positions, with the side to move's sign,
// the normalisation for Black attackers and the left-right mirror; each row is also checked
// on its colour-mirrored twin and against the object the material table attaches.
#include <gtest/gtest.h>

#include <ostream>

#include "endgame/endgame.h"
#include "endgame/endgame_test_util.h"

namespace {

struct ValueCase {
  const char* name;
  const char* fen;
  EndgameType type;
  Color attacker;
  Value expected;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name << " [" << c.fen << "]"; }

// clang-format off
const ValueCase ValueCases[] = {
  // Lone king: material + edge + proximity, + 15000 with a queen, a rook or two bishops.
  {"KQK, king in the corner two squares from the other", "7k/8/5K2/8/8/8/8/1Q6 w - - 0 1",
   LONE_KING_MATE, WHITE, 2521 + 100 + 100 + 15000},
  {"KQK, defender to move", "7k/8/5K2/8/8/8/8/1Q6 b - - 0 1",
   LONE_KING_MATE, WHITE, -(2521 + 100 + 100 + 15000)},
  {"three knights: no decisive bonus", "7k/8/5K2/8/8/8/8/1NNN4 w - - 0 1",
   LONE_KING_MATE, WHITE, 3 * 817 + 100 + 100},
  {"bishop pair gets the bonus", "7k/8/5K2/8/8/8/8/2BB4 w - - 0 1",
   LONE_KING_MATE, WHITE, 2 * 836 + 100 + 100 + 15000},
  {"Black rook and pawn, pawn counted at 258", "r7/8/4k3/8/8/1p6/8/4K3 w - - 0 1",
   LONE_KING_MATE, BLACK, -(1270 + 258 + 70 + 40 + 15000)},
  // Bishop and knight: the corner table, mirrored left to right for a light bishop.
  {"KBNK light bishop, king on h1 reads a1", "8/8/8/8/3N4/5K2/8/5B1k w - - 0 1",
   KBNK, WHITE, 15000 + 100 + 200},
  {"KBNK light bishop, king on a1 reads h1", "8/8/8/8/3N4/2K5/8/k4B2 w - - 0 1",
   KBNK, WHITE, 15000 + 100 + 130},
  {"KBNK dark bishop, king on a1, defender to move", "8/8/8/8/3N4/2K5/8/k1B5 b - - 0 1",
   KBNK, WHITE, -(15000 + 100 + 200)},
  // King and pawn: the bitbase decides; a win adds the pawn's rank index.
  {"KPK h-pawn won through the a-file entry", "8/6K1/8/8/8/2k5/7P/8 w - - 0 1",
   KPK, WHITE, 15000 + 258 + 1},
  {"KPK h-pawn with the king in the corner", "7k/8/8/6K1/7P/8/8/8 w - - 0 1", KPK, WHITE, 0},
  {"KPK Black pawn, attacker to move: opposition lost", "8/8/8/3p4/3k4/8/3K4/8 b - - 0 1",
   KPK, BLACK, 0},
  {"KPK Black pawn, defender to move", "8/8/8/3p4/3k4/8/3K4/8 w - - 0 1",
   KPK, BLACK, -(15000 + 258 + 3)},
  // Rook against pawn, normalised with the pawn running down the board.
  {"KRKP king in front of the pawn", "k7/8/8/3p4/8/3K4/8/7R w - - 0 1", KRKP, WHITE, 1276},
  {"KRKP king in front of the pawn, defender to move", "k7/8/8/3p4/8/3K4/8/7R b - - 0 1",
   KRKP, WHITE, -1276},
  {"KRKP defending king far from pawn and rook", "7k/8/8/3p4/8/8/6R1/K7 w - - 0 1",
   KRKP, WHITE, 1274},
  {"KRKP advanced pawn guarded, attacking king away", "7R/8/4K3/8/8/3p4/2k5/8 b - - 0 1",
   KRKP, WHITE, -(80 - 8 * 3)},
  {"KRKP race scored by distances", "7R/8/4K3/8/8/3p4/2k5/8 w - - 0 1",
   KRKP, WHITE, 200 - 8 * 4 + 8 * 1 + 8 * 2},
  {"KRKP Black rook, White pawn: king in front", "7r/8/3k4/8/3P4/8/8/K7 w - - 0 1",
   KRKP, BLACK, -(1278 - 2)},
  // Drives to the edge.
  {"KRKB edge table", "kb6/8/8/8/8/8/8/4K2R b - - 0 1", KRKB, WHITE, -100},
  {"KRKN edge table and knight distance", "8/8/8/8/4k3/8/8/n3K2R w - - 0 1",
   KRKN, WHITE, 20 + 30},
  {"KQKR", "7k/8/5K2/8/8/8/8/r2Q4 w - - 0 1", KQKR, WHITE, 1280 + 100 + 100},
  {"KBBKN knight in the corner", "4k3/8/4K3/8/8/8/8/n1BB4 w - - 0 1",
   KBBKN, WHITE, 857 + 100 + 32 * 7 + 8 * (8 - 2)},
  {"KNNK", "7k/8/5K2/8/8/8/8/1NN5 w - - 0 1", KNNK, WHITE, 0},
  {"minor pieces only", "4k3/8/8/3n4/8/8/8/2B1K3 w - - 0 1", MINOR_PIECES_ONLY, WHITE, 0},
};
// clang-format on

class EndgameValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(EndgameValue, RuleAndColourMirror) {
  const ValueCase& c = GetParam();
  Position pos, mirrored;
  set_position(pos, c.fen);
  set_flipped(mirrored, c.fen);

  EXPECT_EQ(value_endgame(c.type, c.attacker)->apply(pos), c.expected);
  EXPECT_EQ(value_endgame(c.type, opponent(c.attacker))->apply(mirrored), c.expected);

  // The material table attaches this very object to the position.
  EXPECT_EQ(fresh_material_entry(pos).evaluator, value_endgame(c.type, c.attacker));
}

INSTANTIATE_TEST_SUITE_P(Endgame, EndgameValue, ::testing::ValuesIn(ValueCases));

}  // namespace
