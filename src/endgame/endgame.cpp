// Endgame objects and registry: one immutable object per type and attacking colour, and the
// per-table map from material key to the objects of the fourteen exactly known configurations.
#include "endgame/endgame.h"

#include <cassert>

#include "position/position.h"

namespace {

constexpr int BOARD_WIDTH = 8;

// One object per attacking colour, index WHITE and BLACK.
template <EndgameType E>
Endgame<E> Pair[2] = {Endgame<E>(WHITE), Endgame<E>(BLACK)};

constexpr int id_of(EndgameType type, Color attacker, EndgameType first) {
  return 1 + 2 * (type - first) + attacker;
}

bool valid_color(Color c) { return c == WHITE || c == BLACK; }

// The codes known by exact material, in the order they are enrolled.
struct EnrolledCode {
  const char* code;
  EndgameType type;
};

// clang-format off
constexpr EnrolledCode EnrolledCodes[] = {
  {"KPK", KPK}, {"KNNK", KNNK}, {"KBNK", KBNK}, {"KRKP", KRKP}, {"KRKB", KRKB},
  {"KRKN", KRKN}, {"KQKR", KQKR}, {"KBBKN", KBBKN},
  {"KNPK", KNPK}, {"KRPKR", KRPKR}, {"KBPKB", KBPKB}, {"KBPKN", KBPKN},
  {"KBPPKB", KBPPKB}, {"KRPPKRP", KRPPKRP}
};
// clang-format on

std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

// clang-format off
template <>
EndgameBase<Value>* const EndgameRef<Value>::Objects[ENDGAME_OBJECT_IDS] = {
  nullptr,
  &Pair<LONE_KING_MATE>[WHITE], &Pair<LONE_KING_MATE>[BLACK],
  &Pair<KBNK>[WHITE], &Pair<KBNK>[BLACK],
  &Pair<KPK>[WHITE], &Pair<KPK>[BLACK],
  &Pair<KRKP>[WHITE], &Pair<KRKP>[BLACK],
  &Pair<KRKB>[WHITE], &Pair<KRKB>[BLACK],
  &Pair<KRKN>[WHITE], &Pair<KRKN>[BLACK],
  &Pair<KQKR>[WHITE], &Pair<KQKR>[BLACK],
  &Pair<KBBKN>[WHITE], &Pair<KBBKN>[BLACK],
  &Pair<KNNK>[WHITE], &Pair<KNNK>[BLACK],
  &Pair<MINOR_PIECES_ONLY>[WHITE], &Pair<MINOR_PIECES_ONLY>[BLACK]
};

template <>
EndgameBase<ScaleFactor>* const EndgameRef<ScaleFactor>::Objects[ENDGAME_OBJECT_IDS] = {
  nullptr,
  &Pair<WRONG_BISHOP_ROOK_PAWNS>[WHITE], &Pair<WRONG_BISHOP_ROOK_PAWNS>[BLACK],
  &Pair<QUEEN_VS_ROOK_FORTRESS>[WHITE], &Pair<QUEEN_VS_ROOK_FORTRESS>[BLACK],
  &Pair<KRPKR>[WHITE], &Pair<KRPKR>[BLACK],
  &Pair<KRPPKRP>[WHITE], &Pair<KRPPKRP>[BLACK],
  &Pair<PAWNS_VS_BARE_KING>[WHITE], &Pair<PAWNS_VS_BARE_KING>[BLACK],
  &Pair<KBPKB>[WHITE], &Pair<KBPKB>[BLACK],
  &Pair<KBPPKB>[WHITE], &Pair<KBPPKB>[BLACK],
  &Pair<KBPKN>[WHITE], &Pair<KBPKN>[BLACK],
  &Pair<KNPK>[WHITE], &Pair<KNPK>[BLACK],
  &Pair<PAWN_VS_PAWN>[WHITE], &Pair<PAWN_VS_PAWN>[BLACK]
};
// clang-format on

EndgameBase<Value>* value_endgame(EndgameType type, Color attacker) {
  if (type < LONE_KING_MATE || type >= SCALING_FUNCTIONS || !valid_color(attacker)) return nullptr;
  return EndgameRef<Value>::Objects[id_of(type, attacker, LONE_KING_MATE)];
}

EndgameBase<ScaleFactor>* scaling_endgame(EndgameType type, Color attacker) {
  if (type <= SCALING_FUNCTIONS || type > PAWN_VS_PAWN || !valid_color(attacker)) return nullptr;
  return EndgameRef<ScaleFactor>::Objects[id_of(type, attacker, WRONG_BISHOP_ROOK_PAWNS)];
}

// The code's pieces stand on the eighth rank of a FEN text, the defender's part first, the
// side that is to be Black in lower case. The position need not be legal: only the piece
// counts enter the material key.
Key code_material_key(const std::string& code, Color attacker) {
  const size_t second_king = code.find('K', 1);
  assert(code.size() < 8 && code[0] == 'K' && second_king != std::string::npos);
  std::string strong = code.substr(0, second_king);
  std::string weak = code.substr(second_king);
  if (attacker == WHITE)
    weak = lower_case(weak);
  else
    strong = lower_case(strong);

  const std::string fen = weak + std::to_string(BOARD_WIDTH - static_cast<int>(code.size())) +
                          strong + "/8/8/8/8/8/8/8 w - - 0 10";
  Position pos;
  pos.set_from_fen(fen, false);
  return pos.material_key();
}

EndgameRegistry::EndgameRegistry() {
  for (const EnrolledCode& entry : EnrolledCodes) enroll(entry.code, entry.type);
}

EndgameBase<Value>* EndgameRegistry::value_evaluator_for(Key material_key) const {
  const auto it = values_.find(material_key);
  return it == values_.end() ? nullptr : it->second;
}

EndgameBase<ScaleFactor>* EndgameRegistry::scaler_for(Key material_key) const {
  const auto it = scalers_.find(material_key);
  return it == scalers_.end() ? nullptr : it->second;
}

void EndgameRegistry::enroll(const char* code, EndgameType type) {
  for (Color c : {WHITE, BLACK}) {
    const Key key = code_material_key(code, c);
    if (type < SCALING_FUNCTIONS)
      values_[key] = value_endgame(type, c);
    else
      scalers_[key] = scaling_endgame(type, c);
  }
}
