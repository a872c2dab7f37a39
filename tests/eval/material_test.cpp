// Material table: the entry of each kind of material (specialised evaluators, scaling
// functions, pawnless factors, phase, space weight, imbalance) on worked examples; hits that
// equal a fresh computation, colliding slots, and slots never filled.
#include "eval/material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "endgame/endgame.h"
#include "position/position.h"
#include "support/board_fen.h"

namespace {

// Checks what a material table returns for a position. Each row of worked examples is probed in a
// newly allocated table and compared field by field, and the phase formula is tested by itself.
// The later tests reduce an entry to the answer it gives on one position, then compare a long-used
// table with a second one that is cleared before each probe. Entries are references into a table,
// so they are read before that table is probed again.
struct MaterialCase {
  const char* name;
  const char* fen;
  // When this is set, the row expects factors of 64 and zeros in the fields below, because the
  // evaluator alone decides the value.
  EndgameBase<Value>* evaluator;
  // Either, both or neither may be set: one pawn each expects a function for both colours, two
  // pawns against one expects none.
  EndgameBase<ScaleFactor>* white_scaler;
  EndgameBase<ScaleFactor>* black_scaler;
  // Factors stored in the entry itself, checked even when a function is attached. The lone bishop
  // and pawn row expects a White function together with stored factors 64 and 0.
  int white_scale, black_scale;
  int phase;
  // Where the space term counts, this is the square of the number of knights and bishops of both
  // sides: five give 25 in the phase 127 row, seven give 49 in the next. It is 0 when there is too
  // little material.
  int space_factor;
  // Seen from White's side, so exchanging the colours flips the sign, as in the rows with 206 and
  // -206.
  int imbalance;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MaterialCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const MaterialCase& c, std::ostream* os) { *os << c.name << " [" << c.fen << "]"; }

// These run while the MaterialCases array is being initialised, before main. The test compares
// addresses, so they must already return the same objects that the table later puts in its
// entries.
EndgameBase<Value>* value_of(EndgameType t, Color c) { return value_endgame(t, c); }
EndgameBase<ScaleFactor>* scaler_of(EndgameType t, Color c) { return scaling_endgame(t, c); }

// A fresh table for each test, so that nothing cached by another test decides a row.
class MaterialTest : public ::testing::Test {
 protected:
  void SetUp() override { table.allocate(); }

  // Leaves the position in pos, so callers can compare the entry with its key or apply its
  // evaluator. The FEN check is an EXPECT because a fatal ASSERT cannot be used in a function that
  // returns a value.
  MaterialInfo& probe(const std::string& fen) {
    EXPECT_EQ(check_fen(fen), FEN_OK) << fen;
    pos.set_from_fen(fen, false);
    return table.probe_material(pos);
  }

  MaterialInfoTable table;
  Position pos;
};

// clang-format off
const MaterialCase MaterialCases[] = {
  // Specialised evaluators: nothing else is computed.
  {"KBK: minor pieces only, for the side to move", "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1",
   value_of(MINOR_PIECES_ONLY, WHITE), nullptr, nullptr, 64, 64, 0, 0, 0},
  {"KBK with Black to move", "4k3/8/8/8/8/8/8/2B1K3 b - - 0 1",
   value_of(MINOR_PIECES_ONLY, BLACK), nullptr, nullptr, 64, 64, 0, 0, 0},
  {"bare kings (material key 0)", "4k3/8/8/8/8/8/8/4K3 b - - 0 1",
   value_of(MINOR_PIECES_ONLY, BLACK), nullptr, nullptr, 64, 64, 0, 0, 0},
  {"KQK: lone king mate for White", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1",
   value_of(LONE_KING_MATE, WHITE), nullptr, nullptr, 64, 64, 0, 0, 0},
  {"KRK: a rook is enough", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1",
   value_of(LONE_KING_MATE, WHITE), nullptr, nullptr, 64, 64, 0, 0, 0},
  {"K against KQ: lone king mate for Black", "3qk3/8/8/8/8/8/8/4K3 w - - 0 1",
   value_of(LONE_KING_MATE, BLACK), nullptr, nullptr, 64, 64, 0, 0, 0},
  {"three knights: lone king mate", "4k3/8/8/8/8/8/8/1NNNK3 w - - 0 1",
   value_of(LONE_KING_MATE, WHITE), nullptr, nullptr, 64, 64, 0, 0, 0},
  {"KRKN is registered and never reaches the pawnless factors", "3nk3/8/8/8/8/8/8/R3K3 w - - 0 1",
   value_of(KRKN, WHITE), nullptr, nullptr, 64, 64, 0, 0, 0},
  {"KRKP registered", "4k3/4p3/8/8/8/8/8/R3K3 w - - 0 1",
   value_of(KRKP, WHITE), nullptr, nullptr, 64, 64, 0, 0, 0},
  // A registered scaling function completes the entry.
  {"KBPKB registered for White", "4kb2/8/8/8/8/8/4P3/2B1K3 w - - 0 1",
   nullptr, scaler_of(KBPKB, WHITE), nullptr, 64, 64, 0, 0, 0},
  {"KBPKB registered for Black", "2b1k3/4p3/8/8/8/8/8/4KB2 w - - 0 1",
   nullptr, nullptr, scaler_of(KBPKB, BLACK), 64, 64, 0, 0, 0},
  // Generic scaling functions.
  {"lone bishop and pawn: wrong bishop for White", "4k3/8/8/8/8/8/4P3/2B1K3 w - - 0 1",
   nullptr, scaler_of(WRONG_BISHOP_ROOK_PAWNS, WHITE), nullptr, 64, 0, 0, 0, -19},
  {"rook and pawn against bishop and pawn: wrong bishop for Black", "4kb2/4p3/8/8/8/8/4P3/R3K3 w - - 0 1",
   nullptr, nullptr, scaler_of(WRONG_BISHOP_ROOK_PAWNS, BLACK), 64, 64, 0, 0, 16},
  {"the same with colours exchanged", "r3k3/4p3/8/8/8/8/4P3/4KB2 b - - 0 1",
   nullptr, scaler_of(WRONG_BISHOP_ROOK_PAWNS, WHITE), nullptr, 64, 64, 0, 0, -16},
  {"queen against rook and pawn", "4k3/4p3/3r4/8/8/8/8/3QK3 w - - 0 1",
   nullptr, scaler_of(QUEEN_VS_ROOK_FORTRESS, WHITE), nullptr, 64, 64, 0, 0, 17},
  {"queen against rook, knight and pawn: still the fortress rule", "4k3/4p3/3rn3/8/8/8/8/3QK3 w - - 0 1",
   nullptr, scaler_of(QUEEN_VS_ROOK_FORTRESS, WHITE), nullptr, 6, 64, 6, 0, 71},
  {"pawns against bare king", "4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1",
   nullptr, scaler_of(PAWNS_VS_BARE_KING, WHITE), nullptr, 64, 0, 0, 0, -19},
  {"bare king against pawns", "4k3/3pp3/8/8/8/8/8/4K3 w - - 0 1",
   nullptr, nullptr, scaler_of(PAWNS_VS_BARE_KING, BLACK), 0, 64, 0, 0, 19},
  {"one pawn each", "4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1",
   nullptr, scaler_of(PAWN_VS_PAWN, WHITE), scaler_of(PAWN_VS_PAWN, BLACK), 64, 64, 0, 0, 0},
  {"two pawns against one: nothing attached", "4k3/4p3/8/8/8/8/3PP3/4K3 w - - 0 1",
   nullptr, nullptr, nullptr, 64, 64, 0, 0, -9},
  // Pawnless factors.
  {"rook against rook: both drawish", "r3k3/8/8/8/8/8/8/R3K3 w - - 0 1",
   nullptr, nullptr, nullptr, 0, 0, 0, 0, 0},
  {"rook and bishop against rook: 12 and 6", "r3k3/8/8/8/8/8/8/R1B1K3 w - - 0 1",
   nullptr, nullptr, nullptr, 12, 6, 0, 0, -3},
  {"rook and knight against knight: 64 and 0", "3nk3/8/8/8/8/8/8/RN2K3 w - - 0 1",
   nullptr, nullptr, nullptr, 64, 0, 0, 0, 14},
  {"two rooks against rook", "r3k3/8/8/8/8/8/8/R2RK3 w - - 0 1",
   nullptr, nullptr, nullptr, 64, 6, 0, 0, -17},
  {"two knights and bishop against two knights", "1n2k1n1/8/8/8/8/8/8/1N2KBN1 w - - 0 1",
   nullptr, nullptr, nullptr, 12, 6, 1, 0, -6},
  // Imbalance, worked by hand.
  {"bishop pair and pawn against two knights and pawn", "4k3/2n1p3/3n4/8/8/8/4P3/2B1KB2 w - - 0 1",
   nullptr, nullptr, nullptr, 64, 64, 0, 0, 206},
  {"the same with colours exchanged", "2b1kb2/4p3/8/8/8/3N4/2N1P3/4K3 w - - 0 1",
   nullptr, nullptr, nullptr, 64, 64, 0, 0, -206},
  {"two rooks and pawn against queen and pawn", "3qk3/4p3/8/8/8/8/4P3/R2RK3 w - - 0 1",
   nullptr, nullptr, nullptr, 64, 64, 11, 0, -32},
  {"queen and rook against two rooks", "r2rk3/8/8/8/8/8/8/Q2RK3 w - - 0 1",
   nullptr, nullptr, nullptr, 64, 6, 25, 0, 18},
  // Phase near its limits and the space weight.
  {"phase 127 just below the middle-game limit", "r2bkb1q/8/8/8/8/8/8/QQRRKBBN w - - 0 1",
   nullptr, nullptr, nullptr, 64, 32, 127, 25, -42},
  {"phase 128 above it", "rnnqkb2/8/8/8/8/8/8/QQRBKBNN w - - 0 1",
   nullptr, nullptr, nullptr, 64, 12, 128, 49, 126},
  {"space weight 16 with four minor pieces", "rn1qkb1r/8/8/8/8/8/8/RN1QKB1R w - - 0 1",
   nullptr, nullptr, nullptr, 0, 0, 104, 16, 0},
  {"non-pawn material exactly 11756: space counts", "rn1qk2r/8/8/8/8/8/8/RN1QK2R w - - 0 1",
   nullptr, nullptr, nullptr, 0, 0, 85, 4, 0},
  {"non-pawn material 11743: no space term", "r2qkbb1/8/8/8/8/8/8/RN1QKBB1 w - - 0 1",
   nullptr, nullptr, nullptr, 32, 32, 85, 0, -68},
};
// clang-format on

class MaterialEntry : public MaterialTest, public ::testing::WithParamInterface<MaterialCase> {};

TEST_P(MaterialEntry, WorkedExample) {
  const MaterialCase& c = GetParam();
  const MaterialInfo& e = probe(c.fen);
  EXPECT_EQ(e.key, pos.material_key());
  EXPECT_EQ(e.evaluator, c.evaluator);
  EXPECT_EQ(e.scaler[WHITE], c.white_scaler);
  EXPECT_EQ(e.scaler[BLACK], c.black_scaler);
  EXPECT_EQ(e.scale[WHITE], c.white_scale);
  EXPECT_EQ(e.scale[BLACK], c.black_scale);
  EXPECT_EQ(e.phase, c.phase);
  EXPECT_EQ(e.space_factor, c.space_factor);
  EXPECT_EQ(e.imbalance, c.imbalance);
  // The one imbalance number has to appear in both the middle-game and the endgame half of the
  // packed score.
  EXPECT_EQ(e.imbalance_score(), pack_score(c.imbalance, c.imbalance));
}

// Each row becomes one test, named by its index in the array, so inserting a row renumbers the
// tests after it.
INSTANTIATE_TEST_SUITE_P(Material, MaterialEntry, ::testing::ValuesIn(MaterialCases));

TEST(MaterialPhase, LimitsAndTruncation) {
  EXPECT_EQ(phase_from_material(MIDGAME_MATERIAL), PHASE_MAX);
  // One unit of material is much less than one phase step, so this shows that the division
  // truncates: rounding to the nearest step would still give PHASE_MAX.
  EXPECT_EQ(phase_from_material(MIDGAME_MATERIAL - 1), PHASE_MAX - 1);
  EXPECT_EQ(phase_from_material(ENDGAME_MATERIAL), PHASE_MIN);
  EXPECT_EQ(phase_from_material(ENDGAME_MATERIAL + 1), PHASE_MIN);
  EXPECT_EQ(phase_from_material(9789), 63);  // one below the midpoint 9789.5
  EXPECT_EQ(phase_from_material(9790), 64);
}

// Up to seven pieces besides the kings, on random legal squares.
std::string random_material_fen(std::mt19937& rng) {
  // Twenty letters, matching the index range 0 to 19 used below. The repeats are weights: a pawn
  // of either colour is drawn six times in twenty, a queen twice.
  const std::string kinds = "PPPNNBBRRQpppnnbbrrq";
  for (;;) {
    std::string board(64, '.');
    std::vector<int> squares(64);
    for (int s = 0; s < 64; ++s) squares[s] = s;
    // Taking squares from the front of a shuffled list keeps them distinct, so no piece can
    // overwrite a king or another piece.
    std::shuffle(squares.begin(), squares.end(), rng);
    board[squares[0]] = 'K';
    board[squares[1]] = 'k';
    const int extra = std::uniform_int_distribution<int>(0, 7)(rng);
    for (int i = 0; i < extra; ++i) {
      const char piece = kinds[std::uniform_int_distribution<int>(0, 19)(rng)];
      const Square s = squares[2 + i];
      // A pawn drawn for the first or last rank is dropped, not moved, so the board may hold fewer
      // pieces than extra says.
      if ((piece == 'P' || piece == 'p') && (rank_of(s) == RANK_1 || rank_of(s) == RANK_8))
        continue;
      board[s] = piece;
    }
    const std::string fen = board_fen(board, rng() & 1);
    // A rejected board is discarded whole and a new one is drawn, so callers need not check the
    // FEN again.
    if (check_fen(fen) == FEN_OK) return fen;
  }
}

// The entry's answer for the position: the specialised value, or each colour's factor as
// the evaluation would take it.
struct Answer {
  // Compared separately from value, because value is 0 both without an evaluator and when an
  // evaluator returns 0.
  bool has_evaluator;
  Value value;
  int scale[2];
  int imbalance, phase, space_factor;
  bool operator==(const Answer& o) const {
    return has_evaluator == o.has_evaluator && value == o.value && scale[0] == o.scale[0] &&
           scale[1] == o.scale[1] && imbalance == o.imbalance && phase == o.phase &&
           space_factor == o.space_factor;
  }
};

// Compares results and not pointers, since one key can lead to different evaluators: bare kings
// have key 0 and get the White or the Black object depending on who was to move when the entry was
// filled. The position must have the material of the entry.
Answer answer_of(const MaterialInfo& e, const Position& pos) {
  Answer a{e.evaluator != nullptr,
           e.evaluator ? e.evaluator->apply(pos) : 0,
           {0, 0},
           e.imbalance,
           e.phase,
           e.space_factor};
  for (Color c : {WHITE, BLACK}) {
    // SCALE_FACTOR_NONE means that the function has no opinion on this position, so the stored
    // factor applies, just as when no function is attached.
    const int f = e.scaler[c] ? e.scaler[c]->apply(pos) : SCALE_FACTOR_NONE;
    a.scale[c] = f == SCALE_FACTOR_NONE ? e.scale[c] : f;
  }
  return a;
}

// Many positions, many repeating their material with other squares or side to move: what a
// long-used table answers equals what a table that has seen nothing answers.
TEST_F(MaterialTest, HitAnswersAsAFreshComputation) {
  MaterialInfoTable fresh;
  fresh.allocate();
  // The fixed seed makes a failure repeatable with the same standard library; another library may
  // shuffle differently and produce other positions.
  std::mt19937 rng(7);
  std::vector<std::string> fens;
  for (int i = 0; i < 300; ++i) fens.push_back(random_material_fen(rng));
  int hits = 0;
  // The first round goes through the 300 positions once. The later rounds repeat them in a table
  // that already holds entries from the whole set.
  for (int round = 0; round < 3; ++round)
    for (const std::string& fen : fens) {
      pos.set_from_fen(fen, false);
      const MaterialInfo& used = table.probe_material(pos);
      hits += round > 0;
      // Empties the second table before each probe, so its entry is computed from this position
      // and owes nothing to an earlier one.
      fresh.clear_entries();
      const MaterialInfo& computed = fresh.probe_material(pos);
      ASSERT_EQ(used.key, computed.key) << fen;
      ASSERT_TRUE(answer_of(used, pos) == answer_of(computed, pos)) << fen;
    }
  EXPECT_GT(hits, 0);
}

// Two materials in one slot: each probe recomputes for its own key, never answering with the
// other's entry.
TEST_F(MaterialTest, CollidingMaterialsOverwriteTheirSlot) {
  // White queens, rooks, knights and bishops on the first rank, Black pawns on the seventh,
  // bishops and knights on the eighth, the kings on a1 and a8.
  std::vector<std::string> fens;
  // The ranges give 2*3*3*3*4*3*3 = 1944 different materials, enough for two of them to be
  // expected in one of 8192 slots.
  for (int wq = 0; wq <= 1; ++wq)
    for (int wr = 0; wr <= 2; ++wr)
      for (int wn = 0; wn <= 2; ++wn)
        for (int wb = 0; wb <= 2; ++wb)
          for (int bp = 0; bp <= 3; ++bp)
            for (int bb = 0; bb <= 2; ++bb)
              for (int bn = 0; bn <= 2; ++bn) {
                std::string board(64, '.');
                board[SQ_A1] = 'K';
                board[SQ_A8] = 'k';
                const std::string white = std::string(wq, 'Q') + std::string(wr, 'R') +
                                          std::string(wn, 'N') + std::string(wb, 'B');
                const std::string black = std::string(bb, 'b') + std::string(bn, 'n');
                // Replaces as many squares as there are letters, so the board stays 64 long. The
                // longest string, QRRNNBB, fills b1 to h1 exactly; an empty one changes nothing.
                board.replace(SQ_B1, white.size(), white);
                board.replace(SQ_A7, bp, std::string(bp, 'p'));
                board.replace(SQ_B8, black.size(), black);
                fens.push_back(board_fen(board, true));
              }

  // The first two with different keys in one slot.
  std::map<uint32_t, std::string> by_slot;
  std::string first, second;
  for (const std::string& fen : fens) {
    Position p;
    p.set_from_fen(fen, false);
    // Keeps the low 13 bits of the key: keys 5 and 8197 would both give slot 5. The mask must
    // agree with the table's own indexing, or the pair found would not collide there. If the slot
    // is taken, emplace keeps the earlier FEN.
    const auto [it, added] = by_slot.emplace(p.material_key() & 8191, fen);
    if (!added) {
      first = it->second;
      second = fen;
      break;
    }
  }
  // Stops here if the search found no pair, before the empty strings are read as positions.
  ASSERT_FALSE(second.empty()) << "no two materials share a slot";
  Position a, b;
  a.set_from_fen(first, false);
  b.set_from_fen(second, false);
  // With equal keys the second probe would be an ordinary hit and the test would show nothing
  // about overwriting.
  ASSERT_NE(a.material_key(), b.material_key());

  MaterialInfoTable fresh;
  fresh.allocate();
  // Going back to each material matters: the third probe finds the slot holding the entry of b and
  // must compute a again, and the fourth does the reverse.
  for (const Position* p : {&a, &b, &a, &b}) {
    const MaterialInfo& e = table.probe_material(*p);
    fresh.clear_entries();
    EXPECT_EQ(e.key, p->material_key());
    EXPECT_TRUE(answer_of(e, *p) == answer_of(fresh.probe_material(*p), *p));
  }
}

// A zero-filled slot has key 0, the material key of bare kings, yet is no hit.
TEST_F(MaterialTest, SlotNeverFilledIsNoHit) {
  const MaterialInfo& e = probe("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  // Confirms the premise of the test: the key equals that of a zeroed slot, so comparing keys
  // alone would report a hit.
  EXPECT_EQ(pos.material_key(), 0u);
  EXPECT_TRUE(e.filled);
  EXPECT_EQ(e.evaluator, value_endgame(MINOR_PIECES_ONLY, WHITE));
  EXPECT_EQ(e.evaluator->apply(pos), VALUE_DRAW);
}

}  // namespace
