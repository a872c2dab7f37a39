// Evaluation weights: option scaling, the analysis-mode averaging, the king-danger curve and
// the per-colour king-attack penalties.
#include "eval/eval_weights.h"

#include <gtest/gtest.h>

#include "eval_fixture.h"

namespace {

// Each half is multiplied by its own weight in units of 1/256: 400 * 216 / 256 = 337.5 becomes
// 337, and 1260 * 266 / 256 becomes 1309. The negated input must give the exact negation, so
// -337.5 becomes -337 where rounding down would give -338.
TEST(EvalWeights, ScaleByWeightTruncatesTowardZero) {
  EXPECT_EQ(scale_by_weight(pack_score(400, 1260), pack_score(216, 266)), pack_score(337, 1309));
  EXPECT_EQ(scale_by_weight(pack_score(-400, -1260), pack_score(216, 266)),
            pack_score(-337, -1309));
  // Rounding down would turn the end-game half, -255 / 256, into -1.
  EXPECT_EQ(scale_by_weight(pack_score(1, -1), pack_score(255, 255)), 0);
}

TEST(EvalWeights, DefaultsLeaveTheWeightsUnchanged) {
  load_eval_weights(WHITE);
  for (int i = 0; i < WEIGHT_KING_DANGER; ++i) EXPECT_EQ(TermWeight[i], DefaultTermWeight[i]) << i;
  // The two king-danger slots are indexed by the colour of the king in danger, so the slot of the
  // engine's colour takes default 3 and the other takes default 4.
  EXPECT_EQ(TermWeight[WEIGHT_KING_DANGER + WHITE], DefaultTermWeight[3]);
  EXPECT_EQ(TermWeight[WEIGHT_KING_DANGER + BLACK], DefaultTermWeight[4]);
}

TEST(EvalWeights, KingDangerCurveGrowsQuadraticallyThenLinearlyThenSaturates) {
  load_eval_weights(WHITE);
  // The samples fit 0.4 * i * i, truncated, up to 38 units (577), then steps of 30: 39 gives 607
  // and 61 gives 1267. Another step would reach 1297, so 62 is held at 1280.
  const int expected[][2] = {{0, 0},    {1, 0},    {2, 1},     {5, 10},    {10, 40},
                             {38, 577}, {39, 607}, {61, 1267}, {62, 1280}, {99, 1280}};
  for (const auto& [i, t] : expected) EXPECT_EQ(KingDangerCurve[i], t) << "units " << i;
  for (int i = 1; i < KING_ATTACK_UNITS; ++i) {
    EXPECT_GE(KingDangerCurve[i], KingDangerCurve[i - 1]);
    EXPECT_LE(KingDangerCurve[i] - KingDangerCurve[i - 1], 30);
  }
}

struct PenaltyCase {
  Color us;
  int units;
  int own_mg;       // on the engine's own king
  int opponent_mg;  // on the opponent's king
};

void PrintTo(const PenaltyCase& c, std::ostream* os) {
  *os << (c.us == WHITE ? "white" : "black") << " engine, units " << c.units;
}

class KingAttackPenaltyTest : public ::testing::TestWithParam<PenaltyCase> {};

// The penalty is the curve value times the king's weight / 256. At 20 units the curve gives 160:
// 160 * 247 / 256 = 154 for the engine's own king, 160 * 259 / 256 = 161 for the opponent's.
TEST_P(KingAttackPenaltyTest, OwnKingUsesCowardiceOpponentUsesAggressiveness) {
  const PenaltyCase& c = GetParam();
  load_eval_weights(c.us);
  EXPECT_EQ(KingAttackPenalty[c.us][c.units], pack_score(c.own_mg, 0));
  EXPECT_EQ(KingAttackPenalty[opponent(c.us)][c.units], pack_score(c.opponent_mg, 0));
}

// Swapping the engine's colour swaps which king gets which weight.
INSTANTIATE_TEST_SUITE_P(
    Defaults, KingAttackPenaltyTest,
    ::testing::Values(PenaltyCase{WHITE, 0, 0, 0}, PenaltyCase{WHITE, 20, 154, 161},
                      PenaltyCase{WHITE, 40, 614, 644}, PenaltyCase{WHITE, 99, 1235, 1295},
                      PenaltyCase{BLACK, 20, 154, 161}, PenaltyCase{BLACK, 40, 614, 644},
                      PenaltyCase{BLACK, 99, 1235, 1295}));

TEST(EvalWeights, MobilityOptionsScaleEachHalf) {
  // Its destructor restores the option texts but does not reload the weights, so a later test has
  // to call load_eval_weights itself.
  OptionOverride options;
  options.set("Mobility (Middle Game)", "150");
  options.set("Mobility (Endgame)", "50");
  load_eval_weights(WHITE);
  EXPECT_EQ(TermWeight[WEIGHT_MOBILITY], pack_score(378, 172));
}

TEST(EvalWeights, ZeroOptionRemovesTheTerm) {
  OptionOverride options;
  options.set("Space", "0");
  options.set("Passed Pawns (Endgame)", "0");
  load_eval_weights(WHITE);
  EXPECT_EQ(TermWeight[WEIGHT_SPACE], 0);
  EXPECT_EQ(TermWeight[WEIGHT_PASSED_PAWNS], pack_score(216, 0));
}

TEST(EvalWeights, CowardiceAndAggressivenessFollowTheEngineColour) {
  OptionOverride options;
  options.set("Cowardice", "200");
  options.set("Aggressiveness", "0");
  for (Color us : {WHITE, BLACK}) {
    load_eval_weights(us);
    // Cowardice at 200 percent doubles 247 to 494.
    EXPECT_EQ(TermWeight[WEIGHT_KING_DANGER + us], pack_score(494, 0));
    EXPECT_EQ(TermWeight[WEIGHT_KING_DANGER + opponent(us)], 0);
    EXPECT_EQ(KingAttackPenalty[opponent(us)][99], 0);
  }

  // In analysis both kings get the mean weight.
  options.set("UCI_AnalyseMode", "true");
  // The overrides above still hold, so the mean is (494 + 0) / 2 = 247.
  load_eval_weights(WHITE);
  EXPECT_EQ(TermWeight[WEIGHT_KING_DANGER + WHITE], pack_score(247, 0));
  EXPECT_EQ(TermWeight[WEIGHT_KING_DANGER + BLACK], pack_score(247, 0));
}

TEST(EvalWeights, AnalyseModeWithDefaultsAveragesBothKingWeights) {
  OptionOverride options;
  options.set("UCI_AnalyseMode", "true");
  load_eval_weights(BLACK);
  // (247 + 259) / 2 = 253, and equal penalties for both kings are what the colour-symmetry tests
  // of the evaluation rely on.
  EXPECT_EQ(TermWeight[WEIGHT_KING_DANGER + WHITE], pack_score(253, 0));
  for (int i = 0; i < KING_ATTACK_UNITS; ++i)
    EXPECT_EQ(KingAttackPenalty[WHITE][i], KingAttackPenalty[BLACK][i]) << i;
}

}  // namespace
