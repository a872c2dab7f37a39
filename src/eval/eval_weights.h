// Evaluation weights: the five option-driven term weights, the king-danger curve and the
// per-colour king-attack penalties derived from it, refreshed by load_eval_weights().
#pragma once

#include "core/types.h"

// Index of each term weight in TermWeight. The king-danger weights are indexed by the colour
// of the king under attack: WEIGHT_KING_DANGER + colour.
enum EvalWeightIndex {
  WEIGHT_MOBILITY = 0,
  WEIGHT_PASSED_PAWNS = 1,
  WEIGHT_SPACE = 2,
  WEIGHT_KING_DANGER = 3,
  EVAL_WEIGHT_COUNT = 5
};

// Attack units are clamped to 0..99 before the penalty lookup.
constexpr int KING_ATTACK_UNITS = 100;

// Defaults in the order mobility, passed pawns, space, king danger on the engine's own king,
// king danger on the opponent's king.
extern const Score DefaultTermWeight[EVAL_WEIGHT_COUNT];

// Written only by load_eval_weights, between searches; read by every search thread.
// All zero until the first load.
extern Score TermWeight[EVAL_WEIGHT_COUNT];
extern int KingDangerCurve[KING_ATTACK_UNITS];
// [colour of the attacked king][attack units]; only the middle-game half is ever non-zero.
extern Score KingAttackPenalty[2][KING_ATTACK_UNITS];

// (mg(s) * mg(w) / 256, eg(s) * eg(w) / 256), each division truncating toward zero.
inline Score scale_by_weight(Score s, Score w) {
  return pack_score(score_mg(s) * score_mg(w) / 256, score_eg(s) * score_eg(w) / 256);
}

// A default weight scaled by two percentage options (100 leaves it unchanged).
Score scale_option_pair(const char* mg_option, const char* eg_option, Score default_weight);

// Refreshes the weights from the options; us is the colour the engine plays, whose king gets
// the "Cowardice" weight while the opponent's king gets "Aggressiveness".
void load_eval_weights(Color us);
