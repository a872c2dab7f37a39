// Endgame registry: the material keys of the fourteen configuration codes for both attacking
// colours, the objects found under them, lookups of unknown material, and the process-wide
// objects by type and colour.
#include <gtest/gtest.h>

#include <ostream>

#include "endgame/endgame.h"
#include "endgame/endgame_test_util.h"

namespace {

struct CodeCase {
  const char* code;
  EndgameType type;
  const char* white_attacking;  // a legal position of the code's material, White attacking
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.code; }

// clang-format off
const CodeCase CodeCases[] = {
  {"KPK", KPK, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"},
  {"KNNK", KNNK, "4k3/8/8/8/8/2NN4/8/4K3 w - - 0 1"},
  {"KBNK", KBNK, "4k3/8/8/8/8/2BN4/8/4K3 w - - 0 1"},
  {"KRKP", KRKP, "4k3/3p4/8/8/8/8/8/R3K3 w - - 0 1"},
  {"KRKB", KRKB, "4k3/3b4/8/8/8/8/8/R3K3 w - - 0 1"},
  {"KRKN", KRKN, "4k3/3n4/8/8/8/8/8/R3K3 w - - 0 1"},
  {"KQKR", KQKR, "4k3/3r4/8/8/8/8/8/Q3K3 w - - 0 1"},
  {"KBBKN", KBBKN, "4k3/3n4/8/8/8/2BB4/8/4K3 w - - 0 1"},
  {"KNPK", KNPK, "4k3/8/8/8/8/2N5/4P3/4K3 w - - 0 1"},
  {"KRPKR", KRPKR, "4k3/3r4/8/8/8/8/4P3/R3K3 w - - 0 1"},
  {"KBPKB", KBPKB, "4k3/3b4/8/8/8/2B5/4P3/4K3 w - - 0 1"},
  {"KBPKN", KBPKN, "4k3/3n4/8/8/8/2B5/4P3/4K3 w - - 0 1"},
  {"KBPPKB", KBPPKB, "4k3/3b4/8/8/8/2B5/3PP3/4K3 w - - 0 1"},
  {"KRPPKRP", KRPPKRP, "4k3/2rp4/8/8/8/8/3PP3/R3K3 w - - 0 1"},
};
// clang-format on

bool is_value_type(EndgameType type) { return type < SCALING_FUNCTIONS; }

class RegistryCode : public ::testing::TestWithParam<CodeCase> {
 protected:
  static const EndgameRegistry& registry() {
    static const EndgameRegistry instance;
    return instance;
  }
};

// The key of each code for each attacking colour is that of every position with the
// material, and it leads to the object of the code's type made for that colour, in the map
// of its result type only.
TEST_P(RegistryCode, KeyAndObjectForBothColours) {
  const CodeCase& c = GetParam();
  Position white_attacks, black_attacks;
  set_position(white_attacks, c.white_attacking);
  set_flipped(black_attacks, c.white_attacking);

  for (const Position* pos : {&white_attacks, &black_attacks}) {
    const Color attacker = pos == &white_attacks ? WHITE : BLACK;
    const Key key = pos->material_key();
    EXPECT_EQ(code_material_key(c.code, attacker), key) << "attacker " << attacker;
    if (is_value_type(c.type)) {
      EXPECT_EQ(registry().value_evaluator_for(key), value_endgame(c.type, attacker));
      EXPECT_EQ(registry().scaler_for(key), nullptr);
      EXPECT_EQ(registry().value_evaluator_for(key)->attacker_color(), attacker);
    } else {
      EXPECT_EQ(registry().scaler_for(key), scaling_endgame(c.type, attacker));
      EXPECT_EQ(registry().value_evaluator_for(key), nullptr);
      EXPECT_EQ(registry().scaler_for(key)->attacker_color(), attacker);
    }
  }
  EXPECT_NE(code_material_key(c.code, WHITE), code_material_key(c.code, BLACK));
}

INSTANTIATE_TEST_SUITE_P(Endgame, RegistryCode, ::testing::ValuesIn(CodeCases));

TEST(EndgameRegistry, HoldsTwentyEightObjects) {
  const EndgameRegistry registry;
  EXPECT_EQ(registry.size(), 28);
}

// Material outside the fourteen codes finds nothing, and looking it up adds no entry.
TEST(EndgameRegistry, UnknownMaterialFindsNothing) {
  const EndgameRegistry registry;
  for (const char* fen : {"4k3/3b4/8/8/8/8/4P3/R3K3 w - - 0 1",  // rook and pawn against bishop
                          "4k3/8/8/8/8/8/8/4K3 w - - 0 1",       // bare kings: key 0
                          "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"}) {   // rook against king
    Position pos;
    set_position(pos, fen);
    EXPECT_EQ(registry.value_evaluator_for(pos.material_key()), nullptr) << fen;
    EXPECT_EQ(registry.scaler_for(pos.material_key()), nullptr) << fen;
  }
  EXPECT_EQ(registry.size(), 28);
}

// Every process-wide object reports the colour it was made for; type 10 and types outside
// a group have none.
TEST(EndgameObjects, OneObjectPerTypeAndColour) {
  for (Color c : {WHITE, BLACK}) {
    for (int t = LONE_KING_MATE; t <= PAWN_VS_PAWN; ++t) {
      const EndgameType type = static_cast<EndgameType>(t);
      if (t < SCALING_FUNCTIONS) {
        ASSERT_NE(value_endgame(type, c), nullptr) << t;
        EXPECT_EQ(value_endgame(type, c)->attacker_color(), c) << t;
        EXPECT_EQ(scaling_endgame(type, c), nullptr) << t;
      } else if (t > SCALING_FUNCTIONS) {
        ASSERT_NE(scaling_endgame(type, c), nullptr) << t;
        EXPECT_EQ(scaling_endgame(type, c)->attacker_color(), c) << t;
        EXPECT_EQ(value_endgame(type, c), nullptr) << t;
      } else {
        EXPECT_EQ(value_endgame(type, c), nullptr);
        EXPECT_EQ(scaling_endgame(type, c), nullptr);
      }
    }
  }
  EXPECT_NE(value_endgame(KPK, WHITE), value_endgame(KPK, BLACK));
  EXPECT_EQ(value_endgame(KPK, NO_COLOR), nullptr);
}

// A one-byte reference reads back the object it was given, and null as null.
TEST(EndgameObjects, OneByteReferenceRoundTrip) {
  static_assert(sizeof(EndgameRef<Value>) == 1, "one byte");
  for (Color c : {WHITE, BLACK})
    for (int t = LONE_KING_MATE; t <= PAWN_VS_PAWN; ++t) {
      const EndgameType type = static_cast<EndgameType>(t);
      if (EndgameBase<Value>* v = value_endgame(type, c)) {
        const EndgameRef<Value> ref = v;
        EXPECT_EQ(static_cast<EndgameBase<Value>*>(ref), v) << t;
      }
      if (EndgameBase<ScaleFactor>* s = scaling_endgame(type, c)) {
        const EndgameRef<ScaleFactor> ref = s;
        EXPECT_EQ(ref->attacker_color(), c) << t;
        EXPECT_EQ(static_cast<EndgameBase<ScaleFactor>*>(ref), s) << t;
      }
    }
  const EndgameRef<Value> none = nullptr;
  EXPECT_FALSE(none);
  EXPECT_TRUE(none == nullptr);
}

}  // namespace
