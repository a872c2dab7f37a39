// Evaluation weights: option scaling of the term weights and the king-danger tables.
#include "eval/eval_weights.h"

#include <algorithm>

#include "core/options.h"

namespace {

constexpr int OPTION_PERCENT = 100;
constexpr int WEIGHT_UNIT = 256;

// The king-danger curve grows as 0.4 i^2, at most 30 per unit, and saturates.
constexpr double CURVE_QUADRATIC = 0.4;
constexpr int CURVE_MAX_STEP = 30;
constexpr int CURVE_LIMIT = 1280;

}  // namespace

const Score DefaultTermWeight[EVAL_WEIGHT_COUNT] = {
    pack_score(252, 344),  // mobility
    pack_score(216, 266),  // passed pawns
    pack_score(46, 0),     // space
    pack_score(247, 0),    // king danger on the engine's own king
    pack_score(259, 0)     // king danger on the opponent's king
};

Score TermWeight[EVAL_WEIGHT_COUNT];
int KingDangerCurve[KING_ATTACK_UNITS];
Score KingAttackPenalty[2][KING_ATTACK_UNITS];

Score scale_option_pair(const char* mg_option, const char* eg_option, Score default_weight) {
  int mg = option_value(mg_option) * WEIGHT_UNIT / OPTION_PERCENT;
  int eg = option_value(eg_option) * WEIGHT_UNIT / OPTION_PERCENT;
  return scale_by_weight(pack_score(mg, eg), default_weight);
}

void load_eval_weights(Color us) {
  Color them = opponent(us);

  // Term weights from their options; the king-danger weights follow the engine's colour.
  TermWeight[WEIGHT_MOBILITY] =
      scale_option_pair(OPTION_MOBILITY_MG, OPTION_MOBILITY_EG, DefaultTermWeight[0]);
  TermWeight[WEIGHT_PASSED_PAWNS] =
      scale_option_pair(OPTION_PASSED_PAWNS_MG, OPTION_PASSED_PAWNS_EG, DefaultTermWeight[1]);
  TermWeight[WEIGHT_SPACE] = scale_option_pair(OPTION_SPACE, OPTION_SPACE, DefaultTermWeight[2]);
  TermWeight[WEIGHT_KING_DANGER + us] =
      scale_option_pair(OPTION_COWARDICE, OPTION_COWARDICE, DefaultTermWeight[3]);
  TermWeight[WEIGHT_KING_DANGER + them] =
      scale_option_pair(OPTION_AGGRESSIVENESS, OPTION_AGGRESSIVENESS, DefaultTermWeight[4]);

  // In analysis both kings are weighted alike, with the mean of the two weights.
  if (option_value(OPTION_ANALYSE_MODE)) {
    Score sum = TermWeight[WEIGHT_KING_DANGER + WHITE] + TermWeight[WEIGHT_KING_DANGER + BLACK];
    TermWeight[WEIGHT_KING_DANGER + WHITE] = TermWeight[WEIGHT_KING_DANGER + BLACK] =
        divide_score(sum, 2);
  }

  // The curve itself never changes, but it is cheap and kept beside its users.
  KingDangerCurve[0] = 0;
  for (int i = 1; i < KING_ATTACK_UNITS; ++i) {
    int quadratic = static_cast<int>(CURVE_QUADRATIC * i * i);
    KingDangerCurve[i] =
        std::min({KingDangerCurve[i - 1] + CURVE_MAX_STEP, quadratic, CURVE_LIMIT});
  }

  // Per-colour penalties with the king-danger weight of that colour's king.
  for (Color c : {WHITE, BLACK})
    for (int i = 0; i < KING_ATTACK_UNITS; ++i)
      KingAttackPenalty[c][i] =
          scale_by_weight(pack_score(KingDangerCurve[i], 0), TermWeight[WEIGHT_KING_DANGER + c]);
}
