// Evaluation driver and terms: worked examples of the piece, passed-pawn, space and scaling
// terms, and properties over every node of shallow trees and of played games (colour
// symmetry, rounding to a multiple of 8, the king-danger margin).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/random.h"
#include "endgame/endgame.h"
#include "eval/material.h"
#include "eval_fixture.h"
#include "movegen/notation.h"

namespace {

// One term of White (and, when given, of Black) in a position.
struct TermCase {
  const char* name;
  const char* fen;
  TraceTerm term;
  Score white;
  Score black;
};

void PrintTo(const TermCase& c, std::ostream* os) { *os << c.name; }

class TermTest : public EvalTest, public ::testing::WithParamInterface<TermCase> {};

TEST_P(TermTest, WorkedExample) {
  const TermCase& c = GetParam();
  EvalTrace t = trace_of_fen(c.fen);
  ASSERT_FALSE(t.specialised);
  EXPECT_EQ(score_mg(t.terms[WHITE][c.term]), score_mg(c.white));
  EXPECT_EQ(score_eg(t.terms[WHITE][c.term]), score_eg(c.white));
  EXPECT_EQ(score_mg(t.terms[BLACK][c.term]), score_mg(c.black));
  EXPECT_EQ(score_eg(t.terms[BLACK][c.term]), score_eg(c.black));
}

constexpr Score S(int mg, int eg) { return pack_score(mg, eg); }

// Knight on e5 with the outpost value 35 of its square, bishop on e5 with 21.
INSTANTIATE_TEST_SUITE_P(
    Outposts, TermTest,
    ::testing::Values(
        TermCase{"supported, no enemy minor", "r5k1/pp5p/8/4N3/3P4/8/PP5P/6K1 w - - 0 1",
                 TERM_KNIGHTS, S(87, 87), 0},
        TermCase{"supported, enemy knight", "rn4k1/pp5p/8/4N3/3P4/8/PP5P/6K1 w - - 0 1",
                 TERM_KNIGHTS, S(52, 52), 0},
        TermCase{"supported, enemy light bishop", "r1b3k1/pp5p/8/4N3/3P4/8/PP5P/6K1 w - - 0 1",
                 TERM_KNIGHTS, S(87, 87), 0},
        TermCase{"supported, enemy dark bishop", "r4bk1/pp5p/8/4N3/3P4/8/PP5P/6K1 w - - 0 1",
                 TERM_KNIGHTS, S(52, 52), 0},
        TermCase{"unsupported", "r5k1/pp5p/8/4N3/8/8/PP1P3P/6K1 w - - 0 1", TERM_KNIGHTS, S(35, 35),
                 0},
        TermCase{"enemy pawn may attack later", "r5k1/pp3p1p/8/4N3/3P4/8/PP5P/6K1 w - - 0 1",
                 TERM_KNIGHTS, 0, 0},
        TermCase{"attacked by a pawn", "r5k1/pp5p/3p4/4N3/3P4/8/PP5P/6K1 w - - 0 1", TERM_KNIGHTS,
                 S(-56, -70), 0},
        TermCase{"black knight", "6k1/pp5p/8/3p4/4n3/8/PP5P/R5K1 b - - 0 1", TERM_KNIGHTS, 0,
                 S(87, 87)},
        TermCase{"bishop", "r5k1/pp5p/8/4B3/3P4/8/PP5P/6K1 w - - 0 1", TERM_BISHOPS, S(52, 52),
                 0}));

// Rook h1 beside the king's wing: f1, g1 and h2..h5 make 6 moves with the h-pawn on h6.
INSTANTIATE_TEST_SUITE_P(
    Rooks, TermTest,
    ::testing::Values(
        TermCase{"trapped", "4k3/pp6/7P/8/8/8/5PP1/4K2R w - - 0 1", TERM_ROOKS, S(-84, 0), 0},
        TermCase{"trapped, may castle", "4k3/pp6/7P/8/8/8/5PP1/4K2R w K - 0 1", TERM_ROOKS,
                 S(-42, 0), 0},
        TermCase{"seven moves", "4k3/pp5P/8/8/8/8/5PP1/4K2R w - - 0 1", TERM_ROOKS, 0, 0},
        TermCase{"open file", "4k3/pp6/8/8/8/8/5PP1/4K2R w - - 0 1", TERM_ROOKS, S(43, 43), 0},
        TermCase{"half-open file", "4k3/pp5p/8/8/8/8/5PP1/4K2R w - - 0 1", TERM_ROOKS, S(19, 19),
                 0},
        TermCase{"seventh rank", "4k3/R6p/8/8/8/8/6PP/6K1 w - - 0 1", TERM_ROOKS,
                 S(47 + 43, 98 + 43), 0},
        TermCase{"black trapped", "4k2r/5pp1/8/8/8/7p/PP6/4K3 b - - 0 1", TERM_ROOKS, 0,
                 S(-84, 0)}));

// A rook attacking an undefended queen, then the queen defended by a pawn.
INSTANTIATE_TEST_SUITE_P(
    Threats, TermTest,
    ::testing::Values(TermCase{"undefended queen", "3k4/7p/8/3q4/8/8/1P6/3RK3 w - - 0 1",
                               TERM_THREATS, S(24, 49), S(15, 39)},
                      TermCase{"defended queen", "3k4/7p/4p3/3q4/8/8/1P6/3RK3 w - - 0 1",
                               TERM_THREATS, 0, S(15, 39)}));

// e7 pawn, White king d7, Black king a1: (400, 1260) weighted to (337, 1309). The a-pawns
// are blocked and not passed. Pawns on the third rank get their base and support only; a
// rook pawn on a3 (eg 20) grows by a quarter against a knight, shrinks against a rook.
// An e5 pawn (rr 6) with kings a1 and h8 and blocked a-pawns: eg 100 + 90 - 60 - 36 = 94; a
// black rook behind it on e2 contests the whole path (+ 8 * 6), a rook on b2 leaves it free
// (+ 15 * 6); (120, 142) and (120, 184) weighted.
INSTANTIATE_TEST_SUITE_P(
    PassedPawns, TermTest,
    ::testing::Values(
        TermCase{"e7 worked example", "8/3KP3/8/p7/P7/8/8/k7 w - - 0 1", TERM_PASSED, S(337, 1309),
                 0},
        TermCase{"e2 mirrored", "K7/8/8/p7/P7/8/3kp3/8 b - - 0 1", TERM_PASSED, 0, S(337, 1309)},
        TermCase{"third rank, side by side", "4k3/7p/8/8/8/2PP4/7P/4K3 w - - 0 1", TERM_PASSED,
                 S(0, 83), 0},
        TermCase{"rook pawn against a knight", "4k2n/7p/8/8/8/P7/7P/4K3 w - - 0 1", TERM_PASSED,
                 S(0, 25), 0},
        TermCase{"rook pawn against a bishop", "4k2b/7p/8/8/8/P7/7P/4K3 w - - 0 1", TERM_PASSED,
                 S(0, 20), 0},
        TermCase{"rook pawn against a rook", "4k2r/7p/8/8/8/P7/7P/4K3 w - - 0 1", TERM_PASSED,
                 S(0, 15), 0},
        TermCase{"rook behind the pawn", "7k/p7/8/4P3/8/8/P3r3/K7 w - - 0 1", TERM_PASSED,
                 S(101, 147), 0},
        TermCase{"free path", "7k/p7/8/4P3/8/8/Pr6/K7 w - - 0 1", TERM_PASSED, S(101, 191), 0}));

// Black's king under attack by queen h5, knight g5 and bishop d3 (3 ring attackers): 37 attack
// units with White to move (the supported queen contact check on h7 counts double), 31 with
// Black to move; the engine's own king gets the smaller weight, so 547 * 259 / 256 = 553
// against 384 * 247 / 256 = 370, each less the shelter of 192. The queen alone is one ring
// attacker: shelter only.
// Queen h6 and rook h1 (which sees through the queen) against the king on g8 with pawns f7
// and g7 (shelter 128): ring weight 8 from 2 attackers, 3 undefended neighbours h8, h7, g7
// and 5 adjacent attacks give 8 + 24 + 0 - 4 = 28 units; queen contact checks on h7 and h8
// backed by the rook add 12, the rook contact check on h8 backed by the queen 4, both doubled
// with White to move: 60 units, 1237 * 259 / 256 = 1251; with Black to move 44 units,
// 757 * 247 / 256 = 730.
INSTANTIATE_TEST_SUITE_P(
    KingSafety, TermTest,
    ::testing::Values(TermCase{"attack, white to move",
                               "3r1rk1/pb1nqppp/1p6/2pP2NQ/8/2PB4/PP3PPP/4RRK1 w - - 0 1",
                               TERM_KING_SAFETY, S(192, 0), S(-361, 0)},
                      TermCase{"attack, black to move",
                               "3r1rk1/pb1nqppp/1p6/2pP2NQ/8/2PB4/PP3PPP/4RRK1 b - - 0 1",
                               TERM_KING_SAFETY, S(192, 0), S(-178, 0)},
                      TermCase{"one ring attacker",
                               "3r1rk1/pb1nqppp/1p6/2pP3Q/8/2P5/PP3PPP/4RRK1 w - - 0 1",
                               TERM_KING_SAFETY, S(192, 0), S(192, 0)},
                      TermCase{"contact checks, white to move", "6k1/5pp1/7Q/8/8/8/8/K6R w - - 0 1",
                               TERM_KING_SAFETY, 0, S(128 - 1251, 0)},
                      TermCase{"contact checks, black to move", "6k1/5pp1/7Q/8/8/8/8/K6R b - - 0 1",
                               TERM_KING_SAFETY, 0, S(128 - 730, 0)}));

// Pawn races without pieces: e6 queens in 3 plies against h6's 10 with White to move, 4
// against 9 with Black to move; against h3 (4 plies) the race is too close to call.
// Against e6 (3 plies) Black's b3, blocked by b2, is a candidate (4 plies) that needs a long
// sacrifice (t = 256) or its king six squares away: White wins. With c3 beside it, c3 stands
// on the winner's side of b2 one square away (t = -1): b2 falls at once and there is no bonus.
INSTANTIATE_TEST_SUITE_P(
    Unstoppable, TermTest,
    ::testing::Values(
        TermCase{"white wins", "k7/8/4P2p/8/8/8/8/K7 w - - 0 1", TERM_UNSTOPPABLE, S(0, 1184), 0},
        TermCase{"white wins, black to move", "k7/8/4P2p/8/8/8/8/K7 b - - 0 1", TERM_UNSTOPPABLE,
                 S(0, 1152), 0},
        TermCase{"black wins", "k7/8/8/8/8/4p2P/8/K7 b - - 0 1", TERM_UNSTOPPABLE, S(0, -1184), 0},
        TermCase{"close race", "k7/8/4P3/8/8/7p/8/K7 w - - 0 1", TERM_UNSTOPPABLE, 0, 0},
        TermCase{"blocked candidate", "7k/8/4P3/8/8/1p6/1P6/K7 w - - 0 1", TERM_UNSTOPPABLE,
                 S(0, 1184), 0},
        TermCase{"candidate breaks through", "7k/8/4P3/8/8/1pp5/1P6/K7 w - - 0 1", TERM_UNSTOPPABLE,
                 0, 0}));

// Space counts 8 safe squares for each side in these set-ups: with 8 minor pieces the factor
// is 64 ((8 * 64) * 46 / 256 = 92), with 4 it is 16 (23); below 11756 of material, nothing.
INSTANTIATE_TEST_SUITE_P(
    Space, TermTest,
    ::testing::Values(
        TermCase{"eight minors", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                 TERM_SPACE, S(92, 0), S(92, 0)},
        TermCase{"four minors", "r1bqkb1r/pppppppp/8/8/8/8/PPPPPPPP/R1BQKB1R w KQkq - 0 1",
                 TERM_SPACE, S(23, 0), S(23, 0)},
        TermCase{"too little material", "r3kb1r/pppppppp/8/8/8/8/PPPPPPPP/R3KB1R w KQkq - 0 1",
                 TERM_SPACE, 0, 0}));

struct CornerCase {
  const char* name;
  const char* fen;
  bool chess960;
  Score bishops;
};

void PrintTo(const CornerCase& c, std::ostream* os) { *os << c.name; }

class CornerBishopTest : public EvalTest, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(CornerBishopTest, ShutInOnlyInChess960) {
  const CornerCase& c = GetParam();
  Position pos;
  pos.set_from_fen(c.fen, c.chess960);
  EvalTrace t = trace_of(pos);
  ASSERT_FALSE(t.specialised);
  Color us = pos.side();
  EXPECT_EQ(score_mg(t.terms[us][TERM_BISHOPS]), score_mg(c.bishops));
  EXPECT_EQ(score_eg(t.terms[us][TERM_BISHOPS]), score_eg(c.bishops));
}

// A bishop in its corner behind a pawn on b2 (g7 for Black): full penalty with a pawn on c3
// as well, half without it, double when the pawn cannot move.
INSTANTIATE_TEST_SUITE_P(
    Chess960, CornerBishopTest,
    ::testing::Values(
        CornerCase{"b2 and c3", "4k3/p7/8/8/8/2P5/1P6/B3K3 w - - 0 1", true, S(-100, -100)},
        CornerCase{"b2 only", "4k3/p7/8/8/8/8/1P6/B3K3 w - - 0 1", true, S(-50, -50)},
        CornerCase{"b2 blocked", "4k3/p7/8/8/8/1p6/1P6/B3K3 w - - 0 1", true, S(-200, -200)},
        CornerCase{"standard chess", "4k3/p7/8/8/8/2P5/1P6/B3K3 w - - 0 1", false, 0},
        CornerCase{"black h8", "4k2b/6p1/5p2/8/8/8/P7/4K3 b - - 0 1", true, S(-100, -100)}));

class EvaluateTest : public EvalTest {};

TEST_F(EvaluateTest, SpaceOptionZeroRemovesTheTerm) {
  OptionOverride options;
  options.set("Space", "0");
  EvalTrace t = trace_of_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_EQ(t.terms[WHITE][TERM_SPACE], 0);
  EXPECT_EQ(t.terms[BLACK][TERM_SPACE], 0);
}

struct ScaleCase {
  const char* name;
  const char* fen;
  int phase;
  int factor;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class ScaleTest : public EvalTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaleTest, PhaseAndFactor) {
  const ScaleCase& c = GetParam();
  EvalTrace t = trace_of_fen(c.fen);
  ASSERT_FALSE(t.specialised);
  EXPECT_EQ(t.phase, c.phase);
  EXPECT_EQ(t.scale_factor, c.factor);

  // Interpolation: the phase weights the middle game, the factor scales the end game.
  Value mg = score_mg(t.terms[WHITE][TERM_TOTAL]), eg = score_eg(t.terms[WHITE][TERM_TOTAL]);
  EXPECT_EQ(t.interpolated, (mg * c.phase + (eg * c.factor / 64) * (128 - c.phase)) / 128);
  if (c.phase == 128) {
    EXPECT_EQ(t.interpolated, mg);
  }
  if (c.phase == 0 && c.factor == 64) {
    EXPECT_EQ(t.interpolated, eg);
  }
}

// Opposite-coloured bishops (White's light, Black's dark): 8 with one pawn, 32 with more, 50
// with further pieces, untouched when the phase is 128 or the bishops share a colour. The
// single pawn stands on d7 so that the bishop-and-pawn endgame function has no opinion.
INSTANTIATE_TEST_SUITE_P(
    Scaling, ScaleTest,
    ::testing::Values(
        ScaleCase{"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 128, 64},
        ScaleCase{"pawn ending", "4k3/pppp4/8/8/8/8/PPPPP3/4K3 w - - 0 1", 0, 64},
        ScaleCase{"queen and rook each", "3qk2r/pppp4/8/8/8/8/PPPPP3/3QK2R w - - 0 1", 39, 64},
        ScaleCase{"opposite bishops, one pawn", "7k/3P4/8/8/8/b7/4B3/4K3 w - - 0 1", 0, 8},
        ScaleCase{"opposite bishops, three pawns", "4k3/4b2p/8/8/8/8/3PBP2/4K3 w - - 0 1", 0, 32},
        ScaleCase{"opposite bishops and rooks", "r3k3/4b3/8/8/8/8/3PBP2/R3K3 w - - 0 1", 2, 50},
        ScaleCase{"same-coloured bishops", "4k3/3b4/8/8/8/8/3PBP2/4K3 w - - 0 1", 0, 64},
        ScaleCase{"opposite bishops, phase 128",
                  "rnqqk1nr/ppppbppp/8/8/8/8/PPPPBPPP/RNQQK1NR w - - 0 1", 128, 64}));

// Specialised endgames (lone king against mating material, king and pawn against king, king
// and rook against king and knight): the evaluator's value is returned as it is, not rounded,
// with margin 0.
TEST_F(EvaluateTest, SpecialisedEvaluatorValueIsReturnedUnchanged) {
  const char* const fens[] = {
      "7k/8/8/8/8/8/8/R3K3 w - - 0 1",    "7k/8/8/8/8/8/8/R3K3 b - - 0 1",
      "8/8/8/4k3/8/8/8/R3K3 w - - 0 1",   "8/8/8/3k4/8/8/8/Q6K b - - 0 1",
      "k7/8/1K6/8/8/8/8/7Q w - - 0 1",    "8/8/8/8/8/2k5/8/KR6 w - - 0 1",
      "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",  "8/8/3k4/8/8/8/4P3/4K3 b - - 0 1",
      "8/8/8/8/2n5/8/3k4/R3K3 w - - 0 1", "1n6/8/8/8/8/5k2/8/R3K3 b - - 0 1",
  };
  int unrounded = 0;
  for (const char* fen : fens) {
    Position pos;
    pos.set_from_fen(fen, false);
    MaterialInfo& me = ThreadEvalTables[0].material_hash.probe_material(pos);
    ASSERT_NE(me.evaluator, nullptr) << fen;
    Value expected = me.evaluator->apply(pos);
    int margin = -1;
    EXPECT_EQ(evaluate_position(pos, margin), expected) << fen;
    EXPECT_EQ(margin, 0) << fen;
    if (expected % 8) ++unrounded;
  }
  EXPECT_GT(unrounded, 0) << "no evaluator value off the grain of 8 was seen";
}

// White's wrong bishop with an h-pawn and the black king in the corner is a draw by its
// scaling function, used while White is the stronger side; once Black's pawns make Black the
// stronger side, Black's own factor applies and White's function is not asked.
TEST_F(EvaluateTest, ScalingFunctionOnlyForTheStrongerSide) {
  EvalTrace white_stronger = trace_of_fen("6k1/8/7P/8/8/8/8/3BK3 w - - 0 1");
  ASSERT_FALSE(white_stronger.specialised);
  ASSERT_GT(score_eg(white_stronger.terms[WHITE][TERM_TOTAL]), 0);
  EXPECT_EQ(white_stronger.scale_factor, 0);
  EXPECT_EQ(white_stronger.white_value, 0);

  EvalTrace black_stronger = trace_of_fen("6k1/8/7P/8/pppppp2/8/8/3BK3 w - - 0 1");
  ASSERT_FALSE(black_stronger.specialised);
  ASSERT_LT(score_eg(black_stronger.terms[WHITE][TERM_TOTAL]), 0);
  EXPECT_EQ(black_stronger.scale_factor, 64);
}

// Properties of one position and of its colour-flipped twin, with both kings weighted alike.
void check_position(const Position& pos, int& checked) {
  int margin;
  EvalTrace t;
  Value v = evaluate_traced(pos, margin, t);
  if (t.specialised) return;
  ++checked;

  // Same value untraced, a multiple of 8, rounded ties upward, margin of the side to move.
  int plain_margin;
  ASSERT_EQ(evaluate_position(pos, plain_margin), v) << pos.fen_text();
  ASSERT_EQ(plain_margin, margin);
  ASSERT_EQ(v % 8, 0) << pos.fen_text();
  ASSERT_EQ(t.white_value, 8 * static_cast<int>(std::floor((t.interpolated + 4) / 8.0)));
  ASSERT_EQ(v, pos.side() == WHITE ? t.white_value : -t.white_value);
  ASSERT_EQ(margin, t.margin[pos.side()]);
  ASSERT_GE(margin, 0);

  // King danger needs a queen and a queen and rook of material on the attacking side.
  for (Color c : {WHITE, BLACK}) {
    Color attacker = opponent(c);
    if (!pos.count(attacker, QUEEN) || pos.non_pawn_material(attacker) < 3791) {
      ASSERT_EQ(t.margin[c], 0) << pos.fen_text();
    }
  }

  Position twin;
  twin.copy_position(pos, pos.thread());
  twin.flip();
  EvalTrace tt;
  int twin_margin;
  Value tv = evaluate_traced(twin, twin_margin, tt);
  ASSERT_FALSE(tt.specialised);
  ASSERT_EQ(tt.terms[WHITE][TERM_TOTAL], -t.terms[WHITE][TERM_TOTAL]) << pos.fen_text();
  ASSERT_EQ(tt.interpolated, -t.interpolated) << pos.fen_text();
  ASSERT_EQ(tt.margin[WHITE], t.margin[BLACK]);
  ASSERT_EQ(tt.margin[BLACK], t.margin[WHITE]);
  // Rounding sends ties upward for both signs, so only a tie may differ, by 8.
  bool tie = ((t.interpolated % 8) + 8) % 8 == 4;
  ASSERT_EQ(tv - v, tie ? (pos.side() == WHITE ? -8 : 8) : 0) << pos.fen_text();
}

class SymmetryTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    options_.set("UCI_AnalyseMode", "true");
    load_eval_weights(WHITE);
  }
  OptionOverride options_;
};

TEST_F(SymmetryTest, EveryNodeOfTheStandardTrees) {
  int checked = 0;
  for (const char* fen : STANDARD_POSITIONS) {
    Position pos;
    pos.set_from_fen(fen, false);
    walk_tree(pos, 3, [&](const Position& p) { check_position(p, checked); });
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(checked, 250000);
}

// Chess960 set-ups with bishops in their corners, where the cornered-bishop term applies.
TEST_F(SymmetryTest, Chess960Trees) {
  const char* const fens[] = {
      "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
      "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1",
  };
  int checked = 0;
  for (const char* fen : fens) {
    Position pos;
    pos.set_from_fen(fen, true);
    walk_tree(pos, 3, [&](const Position& p) { check_position(p, checked); });
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(checked, 10000);
}

// Games of legal moves chosen by a fixed pseudo-random sequence, played out to the end or
// 300 plies, so that endings with few pieces, races and scaling are reached too.
TEST_F(SymmetryTest, PlayedGames) {
  RandomGenerator rng;
  int checked = 0;
  for (const char* fen : STANDARD_POSITIONS) {
    for (int game = 0; game < 30; ++game) {
      Position pos;
      pos.set_from_fen(fen, false);
      std::vector<PositionState> states(300);
      for (int ply = 0; ply < 300; ++ply) {
        check_position(pos, checked);
        if (HasFatalFailure()) return;
        LegalMoves moves(pos);
        if (moves.size() == 0 || pos.rule50() >= 100) break;
        // Prefer captures now and then, so material comes off the board.
        Move m = moves.moves[rng.next_random() % moves.size()].move;
        for (const ScoredMove& sm : moves)
          if (pos.is_capture(sm.move) && rng.next_random() % 2) m = sm.move;
        pos.make_move(m, states[ply]);
      }
    }
  }
  EXPECT_GT(checked, 5000) << checked;
}

// Opening moves of well-known games, evaluated move by move.
TEST_F(SymmetryTest, OpeningLines) {
  const char* const lines[] = {
      "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 h2h3 "
      "c6a5 b3c2 c7c5 d2d4 d8c7 b1d2 c5d4 c3d4 a5c6 d2b3 a6a5 c1e3 a5a4 b3d2 c8d7",
      "d2d4 g8f6 c2c4 e7e6 b1c3 f8b4 e2e3 e8g8 f1d3 d7d5 g1f3 c7c5 e1g1 b8c6 a2a3 b4c3 b2c3 "
      "d5c4 d3c4 d8c7 c4d3 e6e5 d1c2 f8e8 d4e5 c6e5 f3e5 c7e5 f2f3 c8d7 e3e4 d7c6",
      "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6 c1e3 e7e5 d4b3 c8e6 f2f3 f8e7 d1d2 "
      "e8g8 e1c1 b8d7 g2g4 b7b5 g4g5 b5b4 c3e2 f6e8 f3f4 a6a5 f4f5 a5a4 b3d4 e5d4 e2d4 b4b3 "
      "c1b1 b3c2 d4c2 e6b3 a2b3 a4b3 c2a3 d7e5 h2h4 a8a3 b2a3 d8a5 d2a5",
  };
  int checked = 0;
  for (const char* line : lines) {
    Position pos;
    pos.set_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false);
    std::vector<PositionState> states(128);
    std::istringstream words(line);
    std::string word;
    int ply = 0;
    while (words >> word) {
      check_position(pos, checked);
      if (HasFatalFailure()) return;
      Move m = parse_uci_move(pos, word);
      ASSERT_NE(m, NO_MOVE) << word;
      pos.make_move(m, states[ply++]);
    }
    check_position(pos, checked);
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
