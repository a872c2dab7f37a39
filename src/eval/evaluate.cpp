// Evaluation driver: probes the thread's material and pawn tables, sums every term into one
// packed Score, scales the end game, interpolates by phase and rounds to a multiple of 8.
#include "eval/evaluate.h"

#include <cstring>

#include "endgame/endgame.h"
#include "eval/eval_context.h"
#include "eval/eval_tables.h"
#include "eval/eval_weights.h"
#include "position/position.h"

namespace {

// A side needs a queen and at least a queen and a rook of material to attack a king.
constexpr Value KING_ATTACK_MATERIAL = QUEEN_VALUE_MG + ROOK_VALUE_MG;

// Opposite-coloured bishops: scale factors with further pieces, with bishops only, and with
// bishops and a single pawn.
constexpr int OPPOSITE_BISHOPS_SCALE = 50;
constexpr int OPPOSITE_BISHOPS_ONLY_SCALE = 32;
constexpr int OPPOSITE_BISHOPS_ONE_PAWN_SCALE = 8;

constexpr int GRAIN_MASK = ~7;
constexpr int GRAIN_HALF = 4;

// Seeds the attack maps with Us's pawn attacks and the squares around Them's king, empties
// the maps the piece walk fills, and marks the ring around Them's king that counts as
// attacked when Us has the material for a king attack.
template <Color Us>
void init_attacks(const Position& pos, EvalContext& ctx) {
  constexpr Color Them = opponent(Us);
  const Bitboard their_king = LeaperAttacks[KING][pos.king_square(Them)];
  ctx.attack_map[Them][KING] = their_king;
  ctx.attack_map[Us][PAWN] = ctx.pawn_entry.pawn_attack_set[Us];
  for (PieceType pt = KNIGHT; pt <= QUEEN; ++pt) ctx.attack_map[Us][pt] = 0;
  ctx.ring_attack_weight[Us] = ctx.adjacent_attacks[Us] = 0;
  ctx.margin[Us] = 0;

  if (pos.count(Us, QUEEN) && pos.non_pawn_material(Us) >= KING_ATTACK_MATERIAL) {
    ctx.king_ring[Them] = their_king | shift_forward<Them>(their_king);
    ctx.ring_attackers[Us] = popcount_small(their_king & ctx.attack_map[Us][PAWN]) / 2;
  } else {
    ctx.king_ring[Them] = 0;
    ctx.ring_attackers[Us] = 0;
  }
}

template <Color Us>
void finish_attacks(EvalContext& ctx) {
  Bitboard* a = ctx.attack_map[Us];
  a[0] = a[PAWN] | a[KNIGHT] | a[BISHOP] | a[ROOK] | a[QUEEN] | a[KING];
}

// The end-game scale factor of the stronger side (Black when the end game is level): the
// material entry's or its scaling function's, lowered for opposite-coloured bishops.
int scale_factor(const Position& pos, const MaterialInfo& me, Value eg) {
  Color strong = eg > 0 ? WHITE : BLACK;
  int sf = me.scale[strong];
  if (me.scaler[strong]) {
    ScaleFactor f = me.scaler[strong]->apply(pos);
    if (f != SCALE_FACTOR_NONE) sf = f;
  }

  if (me.phase < PHASE_MAX && sf == SCALE_FACTOR_NORMAL && pos.count(WHITE, BISHOP) == 1 &&
      pos.count(BLACK, BISHOP) == 1 &&
      opposite_colors(pos.squares(WHITE, BISHOP)[0], pos.squares(BLACK, BISHOP)[0])) {
    if (pos.non_pawn_material(WHITE) == BISHOP_VALUE_MG &&
        pos.non_pawn_material(BLACK) == BISHOP_VALUE_MG)
      sf = pos.count(WHITE, PAWN) + pos.count(BLACK, PAWN) == 1 ? OPPOSITE_BISHOPS_ONE_PAWN_SCALE
                                                                : OPPOSITE_BISHOPS_ONLY_SCALE;
    else
      sf = OPPOSITE_BISHOPS_SCALE;
  }
  return sf;
}

template <bool Trace>
Value evaluate(const Position& pos, int& margin, EvalTrace* trace) {
  EvalTables& thread = ThreadEvalTables[pos.thread()];

  // 1. Material first: a specialised endgame evaluator replaces everything else, and the
  //    entry's phase and scale factors are needed at the end.
  MaterialInfo& me = thread.material_hash.probe_material(pos);
  if (me.evaluator) {
    margin = 0;
    if constexpr (Trace) trace->specialised = true;
    return me.evaluator->apply(pos);
  }

  // 2. The pawn entry, and the attack maps seeded with what the piece walks build on.
  PawnInfo& pe = thread.pawn_hash.probe_pawns(pos);
  EvalContext ctx(me, pe);
  init_attacks<WHITE>(pos, ctx);
  init_attacks<BLACK>(pos, ctx);

  // 3. The terms that are kept incrementally or cached: material, piece-square values and
  //    tempo from the position, the pawn structure and the material imbalance.
  Score total = pos.psq_score() + pe.structure_score + me.imbalance_score();

  // 4. Both piece walks; every later term reads the attack maps, complete only after both.
  PieceWalk walk[2];
  total +=
      evaluate_pieces<WHITE>(pos, ctx, walk[WHITE]) - evaluate_pieces<BLACK>(pos, ctx, walk[BLACK]);
  finish_attacks<WHITE>(ctx);
  finish_attacks<BLACK>(ctx);

  // 5. Mobility, weighted once on the difference of the two sums.
  total +=
      scale_by_weight(walk[WHITE].mobility - walk[BLACK].mobility, TermWeight[WEIGHT_MOBILITY]);

  // 6. King safety, threats and passed pawns, kept per colour for the trace.
  Score king[2] = {evaluate_king_safety<WHITE>(pos, ctx), evaluate_king_safety<BLACK>(pos, ctx)};
  Score threats[2] = {evaluate_threats<WHITE>(pos, ctx), evaluate_threats<BLACK>(pos, ctx)};
  Score passed[2] = {evaluate_passed_pawns<WHITE>(pos, ctx),
                     evaluate_passed_pawns<BLACK>(pos, ctx)};
  total +=
      king[WHITE] - king[BLACK] + threats[WHITE] - threats[BLACK] + passed[WHITE] - passed[BLACK];

  // 7. The pawn race counts only when a side has nothing but pawns; the trace shows it
  //    always.
  bool pawn_race = !pos.non_pawn_material(WHITE) || !pos.non_pawn_material(BLACK);
  Score unstoppable = (pawn_race || Trace) ? evaluate_unstoppable_pawns(pos, ctx) : 0;
  if (pawn_race) total += unstoppable;

  // 8. Space, when the material entry gives it a weight (enough pieces on the board).
  int space[2] = {0, 0};
  if (me.space_factor) {
    space_counts(pos, ctx, space);
    total += scale_by_weight(pack_score((space[WHITE] - space[BLACK]) * me.space_factor, 0),
                             TermWeight[WEIGHT_SPACE]);
  }

  // 9. Scale the end-game half for drawish material, interpolate by phase and round to a
  //    multiple of 8 (ties upward).
  const Value mg = score_mg(total), eg = score_eg(total);
  const int sf = scale_factor(pos, me, eg);
  const Phase p = me.phase;
  const Value v = (mg * p + ((eg * sf) / SCALE_FACTOR_NORMAL) * (PHASE_MAX - p)) / PHASE_MAX;
  const Value rounded = (v + GRAIN_HALF) & GRAIN_MASK;

  if constexpr (Trace) {
    Score(&t)[2][TRACE_TERM_COUNT] = trace->terms;
    t[WHITE][TERM_MATERIAL] = pos.psq_score();
    t[WHITE][TERM_IMBALANCE] = me.imbalance_score();
    t[WHITE][TERM_PAWNS] = pe.structure_score;
    t[WHITE][TERM_UNSTOPPABLE] = unstoppable;
    t[WHITE][TERM_TOTAL] = total;
    for (Color c : {WHITE, BLACK}) {
      t[c][TERM_KNIGHTS] = walk[c].by_type[KNIGHT];
      t[c][TERM_BISHOPS] = walk[c].by_type[BISHOP];
      t[c][TERM_ROOKS] = walk[c].by_type[ROOK];
      t[c][TERM_QUEENS] = walk[c].by_type[QUEEN];
      t[c][TERM_MOBILITY] = scale_by_weight(walk[c].mobility, TermWeight[WEIGHT_MOBILITY]);
      t[c][TERM_KING_SAFETY] = king[c];
      t[c][TERM_THREATS] = threats[c];
      t[c][TERM_PASSED] = passed[c];
      t[c][TERM_SPACE] =
          scale_by_weight(pack_score(space[c] * me.space_factor, 0), TermWeight[WEIGHT_SPACE]);
      trace->margin[c] = ctx.margin[c];
    }
    trace->phase = p;
    trace->scale_factor = sf;
    trace->interpolated = v;
    trace->white_value = rounded;
  }

  // 10. The side to move's point of view, with the margin of its own king's danger.
  margin = ctx.margin[pos.side()];
  return pos.side() == WHITE ? rounded : -rounded;
}

}  // namespace

Value evaluate_position(const Position& pos, int& margin) {
  return evaluate<false>(pos, margin, nullptr);
}

Value evaluate_traced(const Position& pos, int& margin, EvalTrace& trace) {
  std::memset(&trace, 0, sizeof(trace));
  return evaluate<true>(pos, margin, &trace);
}

void prefetch_eval_entries(const Position& pos) {
  const EvalTables& thread = ThreadEvalTables[pos.thread()];
  __builtin_prefetch(thread.material_hash.slot(pos.material_key()));
  __builtin_prefetch(thread.pawn_hash.slot(pos.pawn_key()));
}
