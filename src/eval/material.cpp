// Material table: the probe and, on a miss, the computation of phase, specialised endgame
// functions, pawnless scale factors, space weight and material imbalance.
#include "eval/material.h"

#include <algorithm>
#include <cassert>

#include "position/position.h"

namespace {

constexpr Value SPACE_MATERIAL = 11756;  // both sides' non-pawn material for the space term
constexpr int IMBALANCE_DIVISOR = 16;
constexpr Value REDUNDANT_ROOK = 554;   // each rook after the first
constexpr Value ROOK_WITH_QUEEN = 320;  // each queen beside a rook

// Factor for a pawnless side ahead by at most a bishop, by its bishops (0, 1, 2 or more).
constexpr uint8_t PawnlessScale[3] = {6, 12, 32};

// Count vector of one colour: 0 bishop pair, 1 pawns, 2 knights, 3 bishops, 4 rooks, 5 queens.
constexpr int IMBALANCE_TERMS = 6;

constexpr int ImbalanceLinear[IMBALANCE_TERMS] = {1617, -162, -1172, -190, 105, 26};

// Row i is read for columns j <= i only.
// clang-format off
constexpr int ImbalanceOwn[IMBALANCE_TERMS][IMBALANCE_TERMS] = {
  {   7 },
  {  39,   2 },
  {  35, 271,  -4 },
  {   7,  25,   4,   7 },
  { -27,  -2,  46, 100,  56 },
  {  58,  29,  83, 148,  -3, -25 }
};

constexpr int ImbalanceTheirs[IMBALANCE_TERMS][IMBALANCE_TERMS] = {
  {  41 },
  {  37,  41 },
  {  10,  62,  41 },
  {  57,  64,  39,  41 },
  {  50,  40,  23, -22,  41 },
  { 106, 101,   3, 151, 171,  41 }
};
// clang-format on

struct PieceCounts {
  int v[IMBALANCE_TERMS];
};

PieceCounts counts_of(const Position& pos, Color c) {
  const int bishops = pos.count(c, BISHOP);
  return {{bishops > 1 ? 1 : 0, pos.count(c, PAWN), pos.count(c, KNIGHT), bishops,
           pos.count(c, ROOK), pos.count(c, QUEEN)}};
}

// One colour's half of the imbalance: redundancy of major pieces, then every piece kind
// valued against the counts of lower or equal kinds on both sides.
int imbalance_of(const PieceCounts& us, const PieceCounts& them) {
  const int rooks = us.v[4], queens = us.v[5];
  int value = rooks > 0 ? -((rooks - 1) * REDUNDANT_ROOK + queens * ROOK_WITH_QUEEN) : 0;
  for (int i = 0; i < IMBALANCE_TERMS; ++i) {
    if (!us.v[i]) continue;
    int bonus = ImbalanceLinear[i];
    for (int j = 0; j <= i; ++j)
      bonus += ImbalanceOwn[i][j] * us.v[j] + ImbalanceTheirs[i][j] * them.v[j];
    value += bonus * us.v[i];
  }
  return value;
}

// Enough material against a bare king: the mating evaluator of Us drives it to the edge.
template <Color Us>
bool lone_king_mate(const Position& pos, MaterialInfo& e) {
  constexpr Color Them = opponent(Us);
  if (pos.non_pawn_material(Them) == 0 && pos.count(Them, PAWN) == 0 &&
      pos.non_pawn_material(Us) >= ROOK_VALUE_MG) {
    e.evaluator = value_endgame(LONE_KING_MATE, Us);
    return true;
  }
  return false;
}

// Scaling functions that serve whole families of material: a bishop with pawns that may have
// the wrong rook pawn, and a lone queen against a rook fortress with pawns.
template <Color Us>
void generic_scalers(const Position& pos, MaterialInfo& e) {
  constexpr Color Them = opponent(Us);
  if (pos.non_pawn_material(Us) == BISHOP_VALUE_MG && pos.count(Us, BISHOP) == 1 &&
      pos.count(Us, PAWN) >= 1)
    e.scaler[Us] = scaling_endgame(WRONG_BISHOP_ROOK_PAWNS, Us);

  if (pos.count(Us, PAWN) == 0 && pos.non_pawn_material(Us) == QUEEN_VALUE_MG &&
      pos.count(Us, QUEEN) == 1 && pos.count(Them, ROOK) == 1 && pos.count(Them, PAWN) >= 1)
    e.scaler[Us] = scaling_endgame(QUEEN_VS_ROOK_FORTRESS, Us);
}

// Without pawns a small material edge is hard to convert: less than a rook, or equal
// material, is a draw; otherwise the factor depends on Us's bishops.
template <Color Us>
void pawnless_scale(const Position& pos, MaterialInfo& e) {
  constexpr Color Them = opponent(Us);
  const Value us = pos.non_pawn_material(Us), them = pos.non_pawn_material(Them);
  if (pos.count(Us, PAWN) == 0 && us - them <= BISHOP_VALUE_MG)
    e.scale[Us] = (us < ROOK_VALUE_MG || us == them)
                      ? SCALE_FACTOR_DRAW
                      : PawnlessScale[std::min(pos.count(Us, BISHOP), 2)];
}

// Fills a reset entry for the position's material. A specialised evaluator, once found,
// decides the whole evaluation, so the rest of the entry is then left as reset.
void compute_entry(const Position& pos, const EndgameRegistry& registry, MaterialInfo& e) {
  const Key key = pos.material_key();

  const Value npm = pos.non_pawn_material(WHITE) + pos.non_pawn_material(BLACK);
  e.phase = phase_from_material(npm);

  // Evaluators known by this exact material come first.
  if (EndgameBase<Value>* evaluator = registry.value_evaluator_for(key)) {
    e.evaluator = evaluator;
    return;
  }

  if (lone_king_mate<WHITE>(pos, e) || lone_king_mate<BLACK>(pos, e)) return;

  // At most two minor pieces a side and nothing else: nobody can force mate.
  const int pawns = pos.count(WHITE, PAWN) + pos.count(BLACK, PAWN);
  const int majors = pos.count(WHITE, ROOK) + pos.count(BLACK, ROOK) + pos.count(WHITE, QUEEN) +
                     pos.count(BLACK, QUEEN);
  if (!pawns && !majors && pos.count(WHITE, KNIGHT) + pos.count(WHITE, BISHOP) < 3 &&
      pos.count(BLACK, KNIGHT) + pos.count(BLACK, BISHOP) < 3) {
    e.evaluator = value_endgame(MINOR_PIECES_ONLY, pos.side());
    return;
  }

  // A scaling function known by this exact material completes the entry; imbalance and
  // space stay 0 for these few-piece endings.
  if (EndgameBase<ScaleFactor>* scaler = registry.scaler_for(key)) {
    e.scaler[scaler->attacker_color()] = scaler;
    return;
  }

  generic_scalers<WHITE>(pos, e);
  generic_scalers<BLACK>(pos, e);
  // Pawn endings: pawns against a bare king may be a rook-pawn draw, and one pawn each is
  // judged by the KPK bitbase.
  if (pos.non_pawn_material(WHITE) == 0 && pos.non_pawn_material(BLACK) == 0) {
    if (pos.count(BLACK, PAWN) == 0)
      e.scaler[WHITE] = scaling_endgame(PAWNS_VS_BARE_KING, WHITE);
    else if (pos.count(WHITE, PAWN) == 0)
      e.scaler[BLACK] = scaling_endgame(PAWNS_VS_BARE_KING, BLACK);
    else if (pos.count(WHITE, PAWN) == 1 && pos.count(BLACK, PAWN) == 1) {
      e.scaler[WHITE] = scaling_endgame(PAWN_VS_PAWN, WHITE);
      e.scaler[BLACK] = scaling_endgame(PAWN_VS_PAWN, BLACK);
    }
  }

  pawnless_scale<WHITE>(pos, e);
  pawnless_scale<BLACK>(pos, e);

  // Space counts only with enough pieces on the board, weighted by the minor pieces.
  if (npm >= SPACE_MATERIAL) {
    const int minors = pos.count(WHITE, KNIGHT) + pos.count(WHITE, BISHOP) +
                       pos.count(BLACK, KNIGHT) + pos.count(BLACK, BISHOP);
    e.space_factor = minors * minors;
  }

  // Imbalance, truncated toward zero.
  const PieceCounts white = counts_of(pos, WHITE), black = counts_of(pos, BLACK);
  e.imbalance = static_cast<int16_t>((imbalance_of(white, black) - imbalance_of(black, white)) /
                                     IMBALANCE_DIVISOR);
}

}  // namespace

MaterialInfoTable::~MaterialInfoTable() { delete registry_; }

void MaterialInfoTable::allocate() {
  allocate_entries();
  if (!registry_) registry_ = new EndgameRegistry();
}

MaterialInfo& MaterialInfoTable::fill_entry(const Position& pos, MaterialInfo& e) {
  assert(allocated() && registry_);

  // A miss resets the slot to a plain entry (normal scaling, no endgame functions), then
  // computes it.
  e.key = pos.material_key();
  e.imbalance = 0;
  e.scale[WHITE] = e.scale[BLACK] = SCALE_FACTOR_NORMAL;
  e.filled = true;
  e.evaluator = nullptr;
  e.scaler[WHITE] = e.scaler[BLACK] = nullptr;
  e.space_factor = 0;
  e.phase = PHASE_MIN;
  compute_entry(pos, *registry_, e);
  return e;
}
