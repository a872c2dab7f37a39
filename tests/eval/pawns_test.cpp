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

// The pawn terms worked out pawn by pawn with the span and file masks, as the rules define them
// (the table works them out for all pawns at once as sets): both give the same weighted sum
// and passed pawns at every node of the trees, so no shift of a set wraps or misses a file.
struct PawnByPawn {
  Score sum[2] = {0, 0};
  Bitboard passers[2] = {0, 0};
};

PawnByPawn pawn_by_pawn(const Position& pos) {
#define S(mg, eg) pack_score(mg, eg)
  // clang-format off
  static const Score isolated[2][8] = {
    {S(37, 45), S(54, 52), S(60, 52), S(60, 52), S(60, 52), S(60, 52), S(54, 52), S(37, 45)},
    {S(25, 30), S(36, 35), S(40, 35), S(40, 35), S(40, 35), S(40, 35), S(36, 35), S(25, 30)}};
  static const Score doubled[8] = {
    S(13, 43), S(20, 48), S(23, 48), S(23, 48), S(23, 48), S(23, 48), S(20, 48), S(13, 43)};
  static const Score backward[2][8] = {
    {S(30, 42), S(43, 46), S(49, 46), S(49, 46), S(49, 46), S(49, 46), S(43, 46), S(30, 42)},
    {S(20, 28), S(29, 31), S(33, 31), S(33, 31), S(33, 31), S(33, 31), S(29, 31), S(20, 28)}};
  static const Score chain[8] = {
    S(11, -1), S(13, -1), S(13, -1), S(14, -1), S(14, -1), S(13, -1), S(13, -1), S(11, -1)};
  static const Score candidate[8] = {
    S(0, 0), S(6, 13), S(6, 13), S(14, 29), S(34, 68), S(83, 166), S(0, 0), S(0, 0)};
  // clang-format on
#undef S
  PawnByPawn r;
  for (Color us : {WHITE, BLACK}) {
    const Color them = opponent(us);
    const Bitboard ours = pos.pieces(us, PAWN), theirs = pos.pieces(them, PAWN);
    for (Bitboard b = ours; b;) {
      const Square s = take_lowest(b);
      const File f = file_of(s);
      const int forward = us == WHITE ? 8 : -8;
      const Bitboard neighbours = ours & AdjacentFilesMask[f];
      const bool is_passed = !(theirs & PassedPawnSpan[us][s]);
      const bool is_doubled = (ours & ForwardFileMask[us][s]) != 0;
      const int opposed = (theirs & ForwardFileMask[us][s]) != 0;
      const bool is_isolated = !neighbours;
      const bool is_chain =
          (neighbours & (RankMask[rank_of(s)] | RankMask[rank_of(s - forward)])) != 0;
      bool is_backward = false;
      if (!is_passed && !is_isolated && !is_chain && !(ours & AdjacentForwardSpan[them][s]) &&
          !(LeaperAttacks[make_piece(us, PAWN)][s] & theirs)) {
        Bitboard front = LeaperAttacks[make_piece(us, PAWN)][s];
        while (front && !(front & (ours | theirs))) front = us == WHITE ? front << 8 : front >> 8;
        is_backward = ((front | (us == WHITE ? front << 8 : front >> 8)) & theirs) != 0;
      }
      bool is_candidate = false;
      if (!is_passed && !opposed && !is_isolated && !is_backward) {
        const Bitboard supporters = ours & AdjacentForwardSpan[them][s + forward];
        is_candidate =
            supporters && popcount(supporters) >= popcount(theirs & AdjacentForwardSpan[us][s]);
      }
      if (is_isolated) r.sum[us] -= isolated[opposed][f];
      if (is_doubled) r.sum[us] -= doubled[f];
      if (is_backward) r.sum[us] -= backward[opposed][f];
      if (is_chain) r.sum[us] += chain[f];
      if (is_candidate) r.sum[us] += candidate[relative_rank(us, rank_of(s))];
      if (is_passed && !is_doubled) r.passers[us] |= SquareMask[s];
    }
  }
  return r;
}

TEST_F(PawnTableTest, SetsAgreeWithPawnByPawnTerms) {
  const char* const pawn_heavy[] = {
      "4k3/pp1p1ppp/2p1p3/P7/1P1P3P/2P1PP2/6P1/4K3 w - - 0 1",
      "4k3/p1p2p1p/1p1p2p1/P2P1P1P/1P4P1/8/8/4K3 b - - 0 1",
      "4k3/8/p1p1p1p1/1p1p1p1p/P1P1P1P1/1P1P1P1P/8/4K3 w - - 0 1",
  };
  PawnInfoTable table;
  table.allocate();
  int nodes = 0;
  auto check = [&](const Position& p) {
    ++nodes;
    const PawnByPawn r = pawn_by_pawn(p);
    PawnInfo& e = table.probe_pawns(p);
    ASSERT_EQ(e.structure_score, scale_by_weight(r.sum[WHITE] - r.sum[BLACK], PawnTermWeight))
        << p.fen_text();
    ASSERT_EQ(e.passers[WHITE], r.passers[WHITE]) << p.fen_text();
    ASSERT_EQ(e.passers[BLACK], r.passers[BLACK]) << p.fen_text();
  };
  for (const char* fen : STANDARD_POSITIONS) {
    Position pos;
    pos.set_from_fen(fen, false);
    walk_tree(pos, 3, check);
  }
  for (const char* fen : pawn_heavy) {
    Position pos;
    pos.set_from_fen(fen, false);
    walk_tree(pos, 3, check);
  }
  EXPECT_GT(nodes, 100000);
}

}  // namespace
