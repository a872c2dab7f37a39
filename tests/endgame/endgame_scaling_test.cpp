// Endgame scaling functions: each drawing pattern and factor on hand-worked positions, with
// the normalisations for Black attackers and pawns on the right half of the board; each row
// is also checked on its colour-mirrored twin and against the object the material table files.
#include <gtest/gtest.h>

#include <ostream>

#include "endgame/endgame.h"
#include "endgame/endgame_test_util.h"

namespace {

struct ScalingCase {
  const char* name;
  const char* fen;
  EndgameType type;
  Color attacker;
  int expected;
};

void PrintTo(const ScalingCase& c, std::ostream* os) { *os << c.name << " [" << c.fen << "]"; }

constexpr int NONE = SCALE_FACTOR_NONE;

// clang-format off
const ScalingCase ScalingCases[] = {
  // Bishop of the wrong colour with rook pawns.
  {"h-pawns, light bishop, king on g8", "6k1/8/8/7P/7P/8/8/4KB2 w - - 0 1",
   WRONG_BISHOP_ROOK_PAWNS, WHITE, 0},
  {"h-pawns, dark bishop", "6k1/8/8/7P/7P/8/8/2B1K3 w - - 0 1",
   WRONG_BISHOP_ROOK_PAWNS, WHITE, NONE},
  {"h-pawns, king three files away", "4k3/8/8/7P/7P/8/8/4KB2 w - - 0 1",
   WRONG_BISHOP_ROOK_PAWNS, WHITE, NONE},
  {"h-pawns, king beside and behind the pawns", "8/8/8/7P/7P/6k1/8/4KB2 w - - 0 1",
   WRONG_BISHOP_ROOK_PAWNS, WHITE, NONE},
  {"h-pawns, king beside the leading pawn", "8/8/8/6kP/7P/8/8/4KB2 b - - 0 1",
   WRONG_BISHOP_ROOK_PAWNS, WHITE, 0},
  {"pawns on two files", "6k1/8/8/8/6PP/8/8/4KB2 w - - 0 1",
   WRONG_BISHOP_ROOK_PAWNS, WHITE, NONE},
  {"Black a-pawns, light bishop, king on b1", "2b1k3/8/8/p7/p7/8/8/1K6 w - - 0 1",
   WRONG_BISHOP_ROOK_PAWNS, BLACK, 0},
  // Queen against the rook fortress.
  {"rook on the third guarded by a pawn", "6k1/6p1/5r2/8/8/4K3/8/3Q4 w - - 0 1",
   QUEEN_VS_ROOK_FORTRESS, WHITE, 0},
  {"rook not guarded by a pawn", "6k1/5p2/5r2/8/8/4K3/8/3Q4 w - - 0 1",
   QUEEN_VS_ROOK_FORTRESS, WHITE, NONE},
  {"attacking king already inside", "6k1/1K4p1/5r2/8/8/8/8/3Q4 w - - 0 1",
   QUEEN_VS_ROOK_FORTRESS, WHITE, NONE},
  {"fortress with a knight beside it", "6k1/6p1/5r2/n7/8/4K3/8/3Q4 w - - 0 1",
   QUEEN_VS_ROOK_FORTRESS, WHITE, 0},
  // Rook and pawn against rook.
  {"KRPKR third-rank defence (rule 1)", "3k4/8/r7/3P4/3K4/8/8/7R w - - 0 1", KRPKR, WHITE, 0},
  {"KRPKR pawn on the sixth, checks from behind (rule 2)", "3k4/8/3P4/4K3/8/8/7R/r7 w - - 0 1",
   KRPKR, WHITE, 0},
  {"KRPKR pawn on the sixth, rook far aside (rule 2)", "3k4/7r/3PK3/8/8/8/8/7R b - - 0 1",
   KRPKR, WHITE, 0},
  {"KRPKR king on the queening square, attacker not to move (rule 3)",
   "3k4/3P4/2K5/8/8/8/R7/7r b - - 0 1", KRPKR, WHITE, 0},
  {"KRPKR king on the queening square, attacker to move", "3k4/3P4/2K5/8/8/8/R7/7r w - - 0 1",
   KRPKR, WHITE, NONE},
  {"KRPKR a7 pawn, rook a8, king g7 (rule 4)", "R7/P5k1/8/2K5/8/8/8/r7 w - - 0 1",
   KRPKR, WHITE, 0},
  {"KRPKR h7 pawn, rook h8, king b7 (rule 4 mirrored)", "7R/1k5P/8/5K2/8/8/8/7r w - - 0 1",
   KRPKR, WHITE, 0},
  {"KRPKR king blockades an unsupported pawn (rule 5)", "7r/8/8/2k5/2P5/8/8/K6R w - - 0 1",
   KRPKR, WHITE, 0},
  {"KRPKR b7 pawn, rook behind, king next to b8 (rule 6)", "8/1PK5/8/7r/8/8/7k/1R6 w - - 0 1",
   KRPKR, WHITE, 128 - 2},
  {"KRPKR rook behind a fifth-rank pawn (rule 7)", "8/3K4/8/2P5/8/7k/8/2R4r w - - 0 1",
   KRPKR, WHITE, 128 - 8 * 3 - 2 * 1},
  {"KRPKR king on the file ahead of a far-back pawn (rule 8)", "7r/8/1k6/8/8/1P6/7R/K7 w - - 0 1",
   KRPKR, WHITE, 10},
  {"KRPKR king beside the file, attacking king away (rule 8)", "7r/8/2k5/8/8/1P6/7R/K7 w - - 0 1",
   KRPKR, WHITE, 24 - 2 * 5},
  {"KRPKR Black g-pawn, mirrored both ways (rule 6)", "6r1/K7/8/8/R7/8/5kp1/8 b - - 0 1",
   KRPKR, BLACK, 128 - 2},
  // Rook and two pawns against rook and pawn.
  {"KRPPKRP king blockades both pawns", "8/6k1/6p1/5P2/6P1/8/r7/4K2R w - - 0 1",
   KRPPKRP, WHITE, 20},
  {"KRPPKRP pawns on the third and second", "8/8/6k1/8/6p1/5P2/r5P1/4K2R w - - 0 1",
   KRPPKRP, WHITE, 10},
  {"KRPPKRP one pawn passed", "8/6k1/6p1/8/P5P1/8/r7/4K2R w - - 0 1", KRPPKRP, WHITE, NONE},
  {"KRPPKRP king not ahead of the pawns", "8/8/6p1/5Pk1/6P1/8/r7/4K2R w - - 0 1",
   KRPPKRP, WHITE, NONE},
  // Pawns against a bare king.
  {"pawns a2 a3, king on a5", "8/8/8/k7/8/P7/P7/4K3 w - - 0 1", PAWNS_VS_BARE_KING, WHITE, 0},
  {"pawns a2 a3, king on b6", "8/8/1k6/8/8/P7/P7/4K3 w - - 0 1",
   PAWNS_VS_BARE_KING, WHITE, NONE},
  {"pawns a2 a3, king on b7 next to the corner", "8/1k6/8/8/8/P7/P7/4K3 w - - 0 1",
   PAWNS_VS_BARE_KING, WHITE, 0},
  {"a-pawn ahead of the king on the file", "8/8/P7/8/k7/8/P7/4K3 w - - 0 1",
   PAWNS_VS_BARE_KING, WHITE, NONE},
  {"h-pawns h5 h6, king on h7", "8/7k/7P/7P/8/8/8/4K3 w - - 0 1", PAWNS_VS_BARE_KING, WHITE, 0},
  {"pawns on both rook files", "8/8/8/k7/8/P6P/8/4K3 w - - 0 1",
   PAWNS_VS_BARE_KING, WHITE, NONE},
  {"Black h-pawns, White king on h1", "4k3/7p/7p/8/8/8/8/7K w - - 0 1",
   PAWNS_VS_BARE_KING, BLACK, 0},
  // Bishop and pawn against bishop.
  {"KBPKB king on the file ahead, off the bishop's colour", "8/8/3kb3/8/3P4/8/8/4KB2 w - - 0 1",
   KBPKB, WHITE, 0},
  {"KBPKB king ahead on the bishop's colour, sixth rank or lower",
   "8/8/4b3/3k4/3P4/8/8/4KB2 w - - 0 1", KBPKB, WHITE, 0},
  {"KBPKB king ahead on the bishop's colour, seventh rank", "8/3k4/3P4/8/8/7b/8/4KB2 w - - 0 1",
   KBPKB, WHITE, NONE},
  {"KBPKB opposite bishops, pawn on the fifth", "7k/b7/8/3P4/8/8/8/4KB2 w - - 0 1",
   KBPKB, WHITE, 0},
  {"KBPKB opposite bishops, bishop controls the path from afar",
   "8/8/3P4/8/7b/8/8/k1K2B2 w - - 0 1", KBPKB, WHITE, 0},
  {"KBPKB opposite bishops, bishop on the path but too close", "8/4b3/3P4/8/8/8/8/k1K2B2 w - - 0 1",
   KBPKB, WHITE, NONE},
  // Bishop and two pawns against bishop.
  {"KBPPKB bishops of one colour", "8/8/3k4/3P4/2P5/7b/8/4KB2 w - - 0 1", KBPPKB, WHITE, NONE},
  {"KBPPKB king in front of the leader, bishop on the other block",
   "8/b7/3k4/3P4/2P5/8/8/4KB2 w - - 0 1", KBPPKB, WHITE, 0},
  {"KBPPKB king on the other block, bishop on the leader's",
   "5b2/8/8/2kP4/2P5/8/8/4KB2 w - - 0 1", KBPPKB, WHITE, 0},
  {"KBPPKB doubled pawns, king on the file ahead", "6b1/3k4/8/3P4/3P4/8/8/2B1K3 w - - 0 1",
   KBPPKB, WHITE, 0},
  {"KBPPKB pawns two files apart", "8/b7/3k4/3P4/1P6/8/8/4KB2 w - - 0 1", KBPPKB, WHITE, NONE},
  {"KBPPKB pawns side by side, the later one in the list leads",
   "8/b7/3k4/2PP4/8/8/8/4KB2 b - - 0 1", KBPPKB, WHITE, 0},
  // Bishop and pawn against knight.
  {"KBPKN king on the file ahead, off the bishop's colour", "8/8/3k4/8/3P4/8/n7/4KB2 w - - 0 1",
   KBPKN, WHITE, 0},
  {"KBPKN king ahead on the bishop's colour, seventh rank", "8/3k4/3P4/8/8/8/n7/4KB2 w - - 0 1",
   KBPKN, WHITE, NONE},
  // Knight and rook pawn.
  {"KNPK a7 pawn, king on b8", "1k6/P7/8/8/8/8/8/4K1N1 b - - 0 1", KNPK, WHITE, 0},
  {"KNPK h7 pawn, king on h8", "7k/7P/8/8/8/8/8/N3K3 w - - 0 1", KNPK, WHITE, 0},
  {"KNPK a7 pawn, king two squares from a8", "8/P1k5/8/8/8/8/8/4K1N1 w - - 0 1",
   KNPK, WHITE, NONE},
  {"KNPK a6 pawn, king on a8", "k7/8/P7/8/8/8/8/4K1N1 w - - 0 1", KNPK, WHITE, NONE},
  // One pawn each: the bitbase decides, advanced pawns off the rook file never scale.
  {"pawn on e6, whatever the kings", "4k3/8/4P3/8/8/8/p7/4K3 w - - 0 1", PAWN_VS_PAWN, WHITE, NONE},
  {"drawn king and pawn, other pawn ignored", "8/3k3p/8/3K4/3P4/8/8/8 w - - 0 1",
   PAWN_VS_PAWN, WHITE, 0},
  {"won king and pawn, other pawn ignored", "8/3k3p/8/3K4/3P4/8/8/8 b - - 0 1",
   PAWN_VS_PAWN, WHITE, NONE},
  {"advanced rook pawn drawn in the corner", "k7/8/PK6/7p/8/8/8/8 b - - 0 1",
   PAWN_VS_PAWN, WHITE, 0},
  {"Black pawn, attacker to move without the opposition", "8/8/8/3p4/3k4/8/3K3P/8 b - - 0 1",
   PAWN_VS_PAWN, BLACK, 0},
};
// clang-format on

class EndgameScaling : public ::testing::TestWithParam<ScalingCase> {};

TEST_P(EndgameScaling, RuleAndColourMirror) {
  const ScalingCase& c = GetParam();
  Position pos, mirrored;
  set_position(pos, c.fen);
  set_flipped(mirrored, c.fen);

  EXPECT_EQ(scaling_endgame(c.type, c.attacker)->apply(pos), c.expected);
  EXPECT_EQ(scaling_endgame(c.type, opponent(c.attacker))->apply(mirrored), c.expected);

  // The material table files this very object under the attacking colour.
  EXPECT_EQ(fresh_material_entry(pos).scaler[c.attacker], scaling_endgame(c.type, c.attacker));
}

INSTANTIATE_TEST_SUITE_P(Endgame, EndgameScaling, ::testing::ValuesIn(ScalingCases));

// Two pawns on one rank: the later one in the piece list leads. Set up from FEN the list is
// (c5, d5): d5 leads, c5 is the other block square and the bishop on a7 watches it. After
// d4xc5 the list is (d5, c5): c5 leads and nothing holds.
TEST(EndgameScalingOrder, PieceListOrderPicksTheLeaderOnOneRank) {
  const EndgameBase<ScaleFactor>* rule = scaling_endgame(KBPPKB, WHITE);
  Position pos;
  set_position(pos, "8/b7/3k4/2nP4/3P4/8/8/4KB2 w - - 0 1");
  PositionState st;
  pos.make_move(encode_move(SQ_D4, SQ_C5), st);
  ASSERT_EQ(pos.squares(W_PAWN)[0], SQ_D5);
  ASSERT_EQ(pos.squares(W_PAWN)[1], SQ_C5);
  EXPECT_EQ(rule->apply(pos), SCALE_FACTOR_NONE);

  Position same_board;
  set_position(same_board, pos.fen_text());
  EXPECT_EQ(rule->apply(same_board), SCALE_FACTOR_DRAW);
}

}  // namespace
