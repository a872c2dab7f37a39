// Move generation: the relations between the six kinds at every node of shallow trees, and
// the promotion, evasion, en-passant and quiet-check cases that tend to go wrong.
#include "movegen/movegen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "movegen/notation.h"
#include "position/position.h"
#include "position/tree_walk.h"

namespace {

// Depth handed to walk_tree. Each visit out of check builds five move lists and searches them
// linearly, so a larger value costs steeply.
constexpr int PROPERTY_WALK_PLIES = 2;

// Copies the moves out in generation order and drops the scores. The order matters:
// expect_kinds_agree compares unsorted lists. GEN_EVASIONS is asked for in check, the
// pseudo-legal, capture, quiet and quiet-check kinds out of check, and GEN_LEGAL in both.
std::vector<Move> generate(const Position& pos, GenKind kind) {
  ScoredMove list[MOVE_LIST_SIZE];
  // The returned pointer is one past the last move written. Slots from there on were never filled,
  // so the loop must stop at it and not at the array's end.
  const ScoredMove* const last = generate_moves(pos, kind, list);
  std::vector<Move> moves;
  for (const ScoredMove* it = list; it != last; ++it) moves.push_back(it->move);
  return moves;
}

// Takes its argument by value, so the caller's list keeps its generation order.
std::vector<Move> sorted(std::vector<Move> moves) {
  std::sort(moves.begin(), moves.end());
  return moves;
}

// adjacent_find sees only neighbours, hence the sort. Moves are compared by their whole encoding,
// so the four promotions of one pawn step count as different moves.
bool has_duplicates(const std::vector<Move>& moves) {
  const std::vector<Move> s = sorted(moves);
  return std::adjacent_find(s.begin(), s.end()) != s.end();
}

bool contains(const std::vector<Move>& moves, Move m) {
  return std::find(moves.begin(), moves.end(), m) != moves.end();
}

// The legal list is the pseudo-legal (or evasion) list filtered in place: a rejected move's
// slot takes the last remaining move, so the order is fixed as well as the set.
std::vector<Move> filtered_in_place(const Position& pos, std::vector<Move> moves) {
  const Bitboard pinned = pos.pinned_set();
  size_t end = moves.size();
  // cur stays put after a rejection, because the move just brought in from the end has not been
  // tested yet. With A B C D and B illegal, D lands in slot 1 and is tested next, which leaves A D
  // C. If the last move is the illegal one, it is copied onto itself and the loop ends.
  for (size_t cur = 0; cur < end;) {
    if (pos.is_legal(moves[cur], pinned))
      ++cur;
    else
      moves[cur] = moves[--end];
  }
  // Cuts off the tail, which still holds moves that were already copied forward or rejected.
  moves.resize(end);
  return moves;
}

// The promotion test comes first because it overrides the capture test: a knight promotion
// qualifies even when it captures, and a promotion to another piece never does.
bool is_quiet_check_kind(const Position& pos, Move m) {
  if (kind_of(m) == PROMOTION) return promotion_type(m) == KNIGHT;
  return !pos.is_capture(m);
}

// Returns void because the ASSERT macros need it. A failed assertion leaves this function, so the
// later checks for the same node do not run.
void expect_kinds_agree(const Position& pos) {
  const std::string fen = pos.fen_text();
  const std::vector<Move> legal = generate(pos, GEN_LEGAL);
  ASSERT_FALSE(has_duplicates(legal)) << fen;
  // The counting function and the generated list are two ways to the same number and must not
  // drift apart.
  ASSERT_EQ(count_legal_moves(pos), static_cast<int>(legal.size())) << fen;

  // In check the legal moves come from the evasion list, so that relation is the one tested and
  // the other kinds are not requested.
  if (pos.in_check()) {
    const std::vector<Move> evasions = generate(pos, GEN_EVASIONS);
    ASSERT_FALSE(has_duplicates(evasions)) << fen;
    ASSERT_EQ(legal, filtered_in_place(pos, evasions)) << fen;
    return;
  }

  const std::vector<Move> all = generate(pos, GEN_PSEUDO_LEGAL);
  const std::vector<Move> captures = generate(pos, GEN_CAPTURES);
  const std::vector<Move> quiets = generate(pos, GEN_QUIETS);
  ASSERT_FALSE(has_duplicates(all)) << fen;
  ASSERT_EQ(legal, filtered_in_place(pos, all)) << fen;

  // Captures and quiets split the pseudo-legal moves between them.
  std::vector<Move> both = captures;
  both.insert(both.end(), quiets.begin(), quiets.end());
  // Equality after sorting also proves that the two lists are disjoint: all has no duplicates, so
  // a move present in both halves would appear twice on the left and once on the right.
  ASSERT_EQ(sorted(both), sorted(all)) << fen;
  // A queen promotion belongs here even on an empty square; the lesser promotions do not, even
  // when they capture.
  for (Move m : captures)
    ASSERT_TRUE(kind_of(m) == PROMOTION ? promotion_type(m) == QUEEN : pos.is_capture(m)) << fen;
  for (Move m : quiets)
    ASSERT_TRUE(kind_of(m) == PROMOTION ? promotion_type(m) != QUEEN : !pos.is_capture(m)) << fen;

  // Quiet checks: only checking non-captures (and checking knight promotions), and all of
  // them except king moves, which are generated only when they leave every line of the
  // enemy king.
  const CheckContext ctx = pos.make_check_context();
  const std::vector<Move> checks = generate(pos, GEN_QUIET_CHECKS);
  ASSERT_FALSE(has_duplicates(checks)) << fen;
  // First direction: nothing wrong is generated. The loop over all below covers the other
  // direction, that nothing is missing.
  for (Move m : checks) {
    ASSERT_TRUE(contains(all, m)) << fen << " " << uci_move_text(m, pos.is_chess960());
    ASSERT_TRUE(pos.gives_check(m, ctx)) << fen << " " << uci_move_text(m, pos.is_chess960());
    ASSERT_TRUE(is_quiet_check_kind(pos, m)) << fen << " " << uci_move_text(m, pos.is_chess960());
  }
  for (Move m : all) {
    // Castling is exempt from the king exception, since there the rook can give the check.
    if (is_quiet_check_kind(pos, m) && pos.gives_check(m, ctx) &&
        (type_of(pos.moved_piece(m)) != KING || kind_of(m) == CASTLING)) {
      ASSERT_TRUE(contains(checks, m)) << fen << " " << uci_move_text(m, pos.is_chess960());
    }
  }
}

TEST(Generation, KindsAgreeAtEveryNodeOfShallowTrees) {
  Position pos;
  for (const char* fen : STANDARD_POSITIONS) {
    pos.set_from_fen(fen, false);
    walk_tree(pos, PROPERTY_WALK_PLIES, expect_kinds_agree);
  }
  for (const char* fen : CHESS960_POSITIONS) {
    pos.set_from_fen(fen, true);
    walk_tree(pos, PROPERTY_WALK_PLIES, expect_kinds_agree);
  }
}

// The positions are picked by index, so reordering STANDARD_POSITIONS breaks these counts.
TEST(Generation, LegalMoveCountsOfKnownPositions) {
  Position pos;
  pos.set_from_fen(STANDARD_POSITIONS[0], false);
  EXPECT_EQ(LegalMoves(pos).size(), 20);
  pos.set_from_fen(STANDARD_POSITIONS[1], false);
  EXPECT_EQ(LegalMoves(pos).size(), 48);
}

TEST(Generation, PromotionsComeQueenRookBishopKnight) {
  Position pos;
  pos.set_from_fen("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", false);
  const std::vector<Move> all = generate(pos, GEN_PSEUDO_LEGAL);
  // The search starts from the queen promotion because the test fixes only the order inside the
  // group of four, not where the group stands in the list.
  const auto q = std::find(all.begin(), all.end(), encode_promotion(SQ_B7, SQ_B8, QUEEN));
  ASSERT_NE(q, all.end());
  // Three more entries must follow before q[1] to q[3] may be read.
  ASSERT_LE(q + 4, all.end());
  EXPECT_EQ(q[1], encode_promotion(SQ_B7, SQ_B8, ROOK));
  EXPECT_EQ(q[2], encode_promotion(SQ_B7, SQ_B8, BISHOP));
  EXPECT_EQ(q[3], encode_promotion(SQ_B7, SQ_B8, KNIGHT));
  // The pawn has nothing to take on a8 or c8, so the queen promotion must be the whole capture
  // list.
  EXPECT_EQ(generate(pos, GEN_CAPTURES), std::vector<Move>{encode_promotion(SQ_B7, SQ_B8, QUEEN)});
  const std::vector<Move> quiets = generate(pos, GEN_QUIETS);
  for (PieceType pt : {ROOK, BISHOP, KNIGHT})
    EXPECT_TRUE(contains(quiets, encode_promotion(SQ_B7, SQ_B8, pt)));
  EXPECT_FALSE(contains(quiets, encode_promotion(SQ_B7, SQ_B8, QUEEN)));
}

// The b7 pawn can take on a8 and c8, giving eight promotions: two to a queen among the captures
// and six lesser ones among the quiets.
TEST(Generation, CapturePromotionSplitsBetweenCapturesAndQuiets) {
  Position pos;
  pos.set_from_fen("rnb1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", false);
  const std::vector<Move> captures = generate(pos, GEN_CAPTURES);
  const std::vector<Move> quiets = generate(pos, GEN_QUIETS);
  for (Square to : {SQ_A8, SQ_C8}) {
    EXPECT_TRUE(contains(captures, encode_promotion(SQ_B7, to, QUEEN))) << to;
    for (PieceType pt : {ROOK, BISHOP, KNIGHT}) {
      EXPECT_TRUE(contains(quiets, encode_promotion(SQ_B7, to, pt))) << to;
      EXPECT_FALSE(contains(captures, encode_promotion(SQ_B7, to, pt))) << to;
    }
  }
  EXPECT_FALSE(contains(captures, encode_promotion(SQ_B7, SQ_B8, QUEEN)));  // b8 is occupied
}

// Evasion cases: each row lists moves that must and must not be among the evasions.
struct EvasionCase {
  // Also becomes the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  const char* fen;
  std::vector<Move> present;
  // Looked up in the evasion list alone, so the generator itself has to leave these out rather
  // than rely on the legality filter.
  std::vector<Move> absent;
  // When set, each evasion must start on the king's square. Castling starts there too and would
  // slip through, so rows where it matters name it under absent.
  bool only_king_moves;
};

void PrintTo(const EvasionCase& c, std::ostream* os) { *os << c.name << ": " << c.fen; }

const std::vector<EvasionCase>& evasion_cases() {
  // Some rows turn on one square. In the first, the knight on f3 and the rook on e2 both check, so
  // the other rook may not move. In the second, f1 looks free only because the king on e1 shields
  // it. In the third, the white knight on b1 shuts the queen off from c1. In the fourth, the
  // checking pawn stands on d4 while the en-passant capture lands on d3, so a test of the target
  // square alone would miss it.
  static const std::vector<EvasionCase> cases = {
      {"double_check_king_only",
       "4k3/8/8/8/8/5n2/4r3/R3K2R w KQ - 0 1",
       {encode_move(SQ_E1, SQ_D1), encode_move(SQ_E1, SQ_E2)},
       {encode_move(SQ_A1, SQ_A2), encode_castling(SQ_E1, SQ_H1)},
       true},
      {"no_step_back_along_checking_rank",
       "8/8/8/8/k7/8/8/r3K3 w - - 0 1",
       {encode_move(SQ_E1, SQ_E2)},
       {encode_move(SQ_E1, SQ_F1)},
       true},
      {"queen_adjacent_on_diagonal",
       "7k/8/8/8/8/8/1K6/qN6 w - - 0 1",
       {encode_move(SQ_B2, SQ_C1), encode_move(SQ_B2, SQ_A1)},
       {encode_move(SQ_B2, SQ_C3), encode_move(SQ_B2, SQ_A2)},
       false},
      {"en_passant_takes_the_checking_pawn",
       "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
       {encode_en_passant(SQ_E4, SQ_D3), encode_move(SQ_C5, SQ_D4)},
       {},
       false},
      {"en_passant_does_not_answer_a_rook",
       "8/8/8/8/3Pp2k/8/8/4K2R b - d3 0 1",
       {encode_move(SQ_H4, SQ_G5)},
       {encode_en_passant(SQ_E4, SQ_D3)},
       true},
      {"block_or_capture_the_checker",
       "4k3/8/8/8/8/8/8/R3K2r w Q - 0 1",
       {encode_move(SQ_E1, SQ_E2)},
       {encode_move(SQ_A1, SQ_A2), encode_castling(SQ_E1, SQ_A1)},
       true},
      {"knight_check_capture_only",
       "4k3/8/8/8/8/3n4/8/R3K3 w Q - 0 1",
       {encode_move(SQ_E1, SQ_D2)},
       {encode_move(SQ_A1, SQ_D1), encode_castling(SQ_E1, SQ_A1)},
       true},
  };
  return cases;
}

class EvasionTest : public ::testing::TestWithParam<EvasionCase> {};

TEST_P(EvasionTest, GeneratesTheAnswersToTheCheck) {
  const EvasionCase& c = GetParam();
  Position pos;
  pos.set_from_fen(c.fen, false);
  // Guards the table: a row whose king is not in check would ask for evasions where there are none
  // to find.
  ASSERT_TRUE(pos.in_check());
  const std::vector<Move> evasions = generate(pos, GEN_EVASIONS);
  const std::vector<Move> legal = generate(pos, GEN_LEGAL);
  for (Move m : c.present) {
    EXPECT_TRUE(contains(evasions, m)) << uci_move_text(m, false);
    EXPECT_TRUE(contains(legal, m)) << uci_move_text(m, false);
  }
  for (Move m : c.absent) EXPECT_FALSE(contains(evasions, m)) << uci_move_text(m, false);
  if (c.only_king_moves) {
    for (Move m : evasions) EXPECT_EQ(from_square(m), pos.king_square(pos.side()));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EvasionTest, ::testing::ValuesIn(evasion_cases()),
                         [](const ::testing::TestParamInfo<EvasionCase>& row) {
                           return std::string(row.param.name);
                         });

// In the first position the pawn on d4 blocks the line from b2 to h8, and any step forward opens
// it. In the second the pawn moves from e3 to e4 between the rook on e1 and the king on e8, so it
// stays on the line and gives no check.
TEST(Generation, QuietChecksByUncoveringOnlyOffTheKingsFile) {
  Position pos;
  pos.set_from_fen("7k/8/8/8/3P4/8/1B6/K7 w - - 0 1", false);
  EXPECT_TRUE(contains(generate(pos, GEN_QUIET_CHECKS), encode_move(SQ_D4, SQ_D5)));
  pos.set_from_fen("4k3/8/8/8/8/4P3/8/4RK2 w - - 0 1", false);
  EXPECT_FALSE(contains(generate(pos, GEN_QUIET_CHECKS), encode_move(SQ_E3, SQ_E4)));
}

}  // namespace
