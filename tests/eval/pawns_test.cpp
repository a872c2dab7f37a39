// Pawn structure table: the pawn terms on small structures, passed-pawn and file sets, the
// king shelter cache, never-filled slots, and hits against fresh computations.
#include "eval/pawns.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/bitboard.h"
#include "eval_fixture.h"

namespace {

// Built without the bitboard tables: test parameters are made before the tables exist.
constexpr Bitboard squares(std::initializer_list<Square> list) {
  Bitboard b = 0;
  for (Square s : list) b |= Bitboard{1} << s;
  return b;
}

struct StructureCase {
  const char* name;
  const char* fen;
  Score structure;  // weighted, White's point of view
  Bitboard white_passers;
  Bitboard black_passers;
};

void PrintTo(const StructureCase& c, std::ostream* os) { *os << c.name; }

class PawnStructureTest : public ::testing::TestWithParam<StructureCase> {
 protected:
  static void SetUpTestSuite() {
    table_ = std::make_unique<PawnInfoTable>();
    table_->allocate();
  }
  static void TearDownTestSuite() { table_.reset(); }
  static std::unique_ptr<PawnInfoTable> table_;
};

std::unique_ptr<PawnInfoTable> PawnStructureTest::table_;

TEST_P(PawnStructureTest, TermsAndPassers) {
  const StructureCase& c = GetParam();
  Position pos;
  pos.set_from_fen(c.fen, false);
  const PawnInfo& e = table_->probe_pawns(pos);
  EXPECT_EQ(score_mg(e.structure_score), score_mg(c.structure));
  EXPECT_EQ(score_eg(e.structure_score), score_eg(c.structure));
  EXPECT_EQ(e.passers[WHITE], c.white_passers);
  EXPECT_EQ(e.passers[BLACK], c.black_passers);
}

// Sums before weighting by (233, 201):
// - single e2: isolated (-60, -52);
// - doubled e2 e3: two isolated and the rear one doubled (-143, -152); only e3 is listed;
// - d4 e3: d4 forms a chain with e3 (14, -1);
// - c4 d3 against e5: d3 backward (-49, -46), c4 chain (13, -1); e5 isolated (-60, -52);
// - c3 d4 against c6: d4 chain (14, -1) and candidate on rank 4 (14, 29); c6 isolated and
//   opposed (-40, -35); c3 opposed, neither backward nor candidate.
// - e4 against e5: both isolated and opposed, equal for both sides.
INSTANTIATE_TEST_SUITE_P(
    Structures, PawnStructureTest,
    ::testing::Values(StructureCase{"single", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
                                    pack_score(-54, -40), squares({SQ_E2}), 0},
                      StructureCase{"doubled", "4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1",
                                    pack_score(-130, -119), squares({SQ_E3}), 0},
                      StructureCase{"chain", "4k3/8/8/8/3P4/4P3/8/4K3 w - - 0 1", pack_score(12, 0),
                                    squares({SQ_D4, SQ_E3}), 0},
                      StructureCase{"backward", "4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1",
                                    pack_score(21, 3), squares({SQ_C4}), 0},
                      StructureCase{"candidate", "4k3/8/2p5/8/3P4/2P5/8/4K3 w - - 0 1",
                                    pack_score(61, 49), 0, 0},
                      StructureCase{"blocked", "4k3/8/8/4p3/4P3/8/8/4K3 w - - 0 1", 0, 0, 0},
                      StructureCase{"black single", "4k3/4p3/8/8/8/8/8/4K3 b - - 0 1",
                                    pack_score(54, 40), 0, squares({SQ_E7})}));

class PawnTableTest : public EvalTest {};

TEST_F(PawnTableTest, NeverFilledSlotIsNotAHitForTheEmptyPawnKey) {
  PawnInfoTable table;
  table.allocate();
  Position pos;
  pos.set_from_fen("r3k3/8/8/8/8/8/8/R3K3 w - - 0 1", false);
  ASSERT_EQ(pos.pawn_key(), 0u);
  PawnInfo& e = table.probe_pawns(pos);
  EXPECT_TRUE(e.filled);
  EXPECT_EQ(e.structure_score, 0);
  EXPECT_EQ(e.passers[WHITE] | e.passers[BLACK], 0u);
  EXPECT_EQ(e.pawnless_files[WHITE], 0xFF);
  EXPECT_EQ(e.pawnless_files[BLACK], 0xFF);
  EXPECT_EQ(e.shelter_king[WHITE], 64);
  EXPECT_EQ(e.shelter_king[BLACK], 64);
  // A rook on a file without pawns of either colour is on an open file.
  EXPECT_EQ(trace_of(pos).terms[WHITE][TERM_ROOKS], pack_score(43, 43));
}

TEST_F(PawnTableTest, FilesAndPawnAttacks) {
  PawnInfoTable table;
  table.allocate();
  Position pos;
  pos.set_from_fen("4k3/p6p/8/8/8/8/P3P3/4K3 w - - 0 1", false);
  const PawnInfo& e = table.probe_pawns(pos);
  EXPECT_EQ(e.pawnless_files[WHITE], 0xFF & ~0x11);
  EXPECT_EQ(e.pawnless_files[BLACK], 0xFF & ~0x81);
  EXPECT_EQ(e.pawn_attack_set[WHITE], squares({SQ_B3, SQ_D3, SQ_F3}));
  EXPECT_EQ(e.pawn_attack_set[BLACK], squares({SQ_B6, SQ_G6}));
}

struct ShelterCase {
  const char* fen;
  Color color;
  int shelter_mg;
};

void PrintTo(const ShelterCase& c, std::ostream* os) { *os << c.fen; }

class ShelterTest : public ::testing::TestWithParam<ShelterCase> {};

TEST_P(ShelterTest, CountsOwnPawnsOneTwoThreeRanksInFront) {
  const ShelterCase& c = GetParam();
  PawnInfoTable table;
  table.allocate();
  Position pos;
  pos.set_from_fen(c.fen, false);
  PawnInfo& e = table.probe_pawns(pos);
  Square k = pos.king_square(c.color);
  EXPECT_EQ(lookup_shelter(pos, e, c.color, k), pack_score(c.shelter_mg, 0));
  EXPECT_EQ(e.shelter_king[c.color], k);
  EXPECT_EQ(lookup_shelter(pos, e, c.color, k), pack_score(c.shelter_mg, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Kings, ShelterTest,
    ::testing::Values(ShelterCase{"4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", WHITE, 192},
                      ShelterCase{"4k3/8/8/8/7P/6P1/5P2/6K1 w - - 0 1", WHITE, 112},
                      ShelterCase{"4k3/8/8/8/8/8/P6P/6K1 w - - 0 1", WHITE, 64},
                      ShelterCase{"6k1/5pp1/7p/8/8/8/8/4K3 b - - 0 1", BLACK, 160},
                      // Relative rank 4 still counts the three ranks in front, rank 5 nothing.
                      ShelterCase{"8/5P2/3P4/4P3/4K3/8/8/k7 w - - 0 1", WHITE, 112},
                      ShelterCase{"8/8/3PPP2/4K3/8/8/8/k7 w - - 0 1", WHITE, 0},
                      ShelterCase{"K7/8/8/8/4k3/3ppp2/8/8 b - - 0 1", BLACK, 0},
                      ShelterCase{"K7/8/8/4k3/3ppp2/8/8/8 b - - 0 1", BLACK, 192}));

TEST_F(PawnTableTest, ShelterIsRecomputedForANewKingSquare) {
  PawnInfoTable table;
  table.allocate();
  Position pos;
  pos.set_from_fen("4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", false);
  PawnInfo& e = table.probe_pawns(pos);
  EXPECT_EQ(lookup_shelter(pos, e, WHITE, SQ_G1), pack_score(192, 0));
  EXPECT_EQ(lookup_shelter(pos, e, WHITE, SQ_B1), 0);
  EXPECT_EQ(lookup_shelter(pos, e, WHITE, SQ_H1), pack_score(128, 0));
}

// Every node of shallow trees: the warm table of thread 0 and a recomputation in a slot that
// was just invalidated agree on every field.
TEST_F(PawnTableTest, HitEqualsFreshComputation) {
  PawnInfoTable fresh;
  fresh.allocate();
  PawnInfoTable& warm = ThreadEvalTables[0].pawn_hash;
  int nodes = 0;
  for (const char* fen : STANDARD_POSITIONS) {
    Position pos;
    pos.set_from_fen(fen, false);
    walk_tree(pos, 3, [&](const Position& p) {
      ++nodes;
      PawnInfo& w = warm.probe_pawns(p);
      fresh.slot(p.pawn_key())->filled = false;
      PawnInfo& f = fresh.probe_pawns(p);
      ASSERT_EQ(w.key, f.key);
      ASSERT_EQ(w.structure_score, f.structure_score) << p.fen_text();
      ASSERT_EQ(w.passers[WHITE], f.passers[WHITE]);
      ASSERT_EQ(w.passers[BLACK], f.passers[BLACK]);
      ASSERT_EQ(w.pawn_attack_set[WHITE], f.pawn_attack_set[WHITE]);
      ASSERT_EQ(w.pawn_attack_set[BLACK], f.pawn_attack_set[BLACK]);
      ASSERT_EQ(w.pawnless_files[WHITE], f.pawnless_files[WHITE]);
      ASSERT_EQ(w.pawnless_files[BLACK], f.pawnless_files[BLACK]);
      for (Color c : {WHITE, BLACK}) {
        Square k = p.king_square(c);
        ASSERT_EQ(lookup_shelter(p, w, c, k), lookup_shelter(p, f, c, k)) << p.fen_text();
      }
    });
  }
  EXPECT_GT(nodes, 100000);
}

}  // namespace
