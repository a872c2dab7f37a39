// Legality, plausibility, checks, pins, static exchange and draw rules.
#include <gtest/gtest.h>

#include <bitset>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "position/position.h"
#include "position/tree_walk.h"

namespace {

constexpr int MOVE_CODES = 1 << 16;

// Tables of cases are built before the bitboard tables exist, so they spell squares out.
constexpr Bitboard square_bb(Square s) { return Bitboard(1) << s; }

Move move_of(const Position& pos, const char* text) {
  const Move m = parse_uci_move(pos, text);
  EXPECT_NE(m, NO_MOVE) << text << " is not legal in " << pos.fen_text();
  return m;
}

// Every 16-bit code is plausible and legal exactly when the legal list holds it: this covers
// the hash-table and killer paths for every kind, promotion piece and castling encoding.
void expect_codes_match_legal_list(const Position& pos) {
  std::bitset<MOVE_CODES> legal;
  for (const ScoredMove& sm : LegalMoves(pos)) legal.set(static_cast<size_t>(sm.move));
  const Bitboard pinned = pos.pinned_set();
  for (int code = 0; code < MOVE_CODES; ++code) {
    const bool accepted = pos.is_plausible(code) && pos.is_legal(code, pinned);
    if (accepted != legal.test(static_cast<size_t>(code))) {
      ADD_FAILURE() << pos.fen_text() << ": code " << code << " ("
                    << uci_move_text(code, pos.is_chess960()) << ", kind " << kind_of(code)
                    << ") accepted " << accepted;
      return;
    }
  }
}

// Each node costs a legal generation for every special-kind code, so the walk stays shallow
// (roots only in the much slower sanitizer builds).
#ifdef HALCYRA_SANITIZED
constexpr int ALL_CODES_WALK_PLIES = 0;
#else
constexpr int ALL_CODES_WALK_PLIES = 1;
#endif

// Nodes for the all-codes test: every position's root and the nodes one ply below, plus a
// few positions with en passant, promotions, pins and double check at their roots.
TEST(Plausibility, EveryCodeAgreesWithTheLegalList) {
  Position pos;
  for (const char* fen : STANDARD_POSITIONS) {
    pos.set_from_fen(fen, false);
    walk_tree(pos, ALL_CODES_WALK_PLIES, expect_codes_match_legal_list);
  }
  for (const char* fen : CHESS960_POSITIONS) {
    pos.set_from_fen(fen, true);
    walk_tree(pos, ALL_CODES_WALK_PLIES, expect_codes_match_legal_list);
  }
  const char* const special[] = {
      "8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3 0 1",        // en passant that answers a check
      "1b1k4/8/8/1rPpK3/8/8/8/8 w - d6 0 1",       // en passant out of check, pinned on the rank
      "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1",          // en passant that exposes the own king
      "4k3/8/8/8/8/5n2/4r3/R3K2R w KQ - 0 1",      // double check, castling rights kept
      "r3k2r/1P6/8/8/8/8/6p1/R3K2R b KQkq - 0 1",  // promotions by push and capture
  };
  for (const char* fen : special) {
    pos.set_from_fen(fen, false);
    expect_codes_match_legal_list(pos);
  }
}

// Pinned pieces: a single own blocker on a line from an enemy slider to the own king.
struct PinCase {
  const char* name;
  const char* fen;
  Bitboard pinned;
};

void PrintTo(const PinCase& c, std::ostream* os) { *os << c.name << ": " << c.fen; }

const PinCase PIN_CASES[] = {
    {"rank_pin", "4k3/8/8/8/8/8/8/4K1Nr w - - 0 1", square_bb(SQ_G1)},
    {"file_and_diagonal", "4r2k/8/8/b7/8/8/3NB3/4K3 w - - 0 1",
     square_bb(SQ_D2) | square_bb(SQ_E2)},
    {"two_blockers_no_pin", "4r2k/8/8/8/8/4N3/4B3/4K3 w - - 0 1", 0},
    {"enemy_blocker_no_pin", "4r2k/8/8/8/8/8/4p3/4K3 w - - 0 1", 0},
    {"own_slider_does_not_pin", "4k3/8/8/8/4R3/8/4N3/4K3 w - - 0 1", 0},
    {"black_pinned_on_rank", "8/8/8/R2nk3/8/8/8/4K3 b - - 0 1", square_bb(SQ_D5)},
};

class PinTest : public ::testing::TestWithParam<PinCase> {};

TEST_P(PinTest, PinnedSet) {
  Position pos;
  pos.set_from_fen(GetParam().fen, false);
  EXPECT_EQ(pos.pinned_set(), GetParam().pinned);
  EXPECT_EQ(pos.make_check_context().pinned, GetParam().pinned);
}

INSTANTIATE_TEST_SUITE_P(Cases, PinTest, ::testing::ValuesIn(PIN_CASES),
                         [](const ::testing::TestParamInfo<PinCase>& row) {
                           return std::string(row.param.name);
                         });

// Moves whose legality turns on a pin, an x-ray through the king or an en-passant line.
struct LegalityCase {
  const char* name;
  const char* fen;
  Move move;
  bool legal;
};

void PrintTo(const LegalityCase& c, std::ostream* os) { *os << c.name << ": " << c.fen; }

const LegalityCase LEGALITY_CASES[] = {
    {"en_passant_exposes_king_on_rank", "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1",
     encode_en_passant(SQ_E5, SQ_D6), false},
    {"en_passant_allowed", "8/8/8/K2pP3/8/8/8/7k w - d6 0 1", encode_en_passant(SQ_E5, SQ_D6),
     true},
    {"pinned_rook_along_pin", "4r3/8/8/8/8/8/4R3/4K3 w - - 0 1", encode_move(SQ_E2, SQ_E5), true},
    {"pinned_rook_captures_pinner", "4r3/8/8/8/8/8/4R3/4K3 w - - 0 1", encode_move(SQ_E2, SQ_E8),
     true},
    {"pinned_rook_leaves_line", "4r3/8/8/8/8/8/4R3/4K3 w - - 0 1", encode_move(SQ_E2, SQ_D2),
     false},
    {"pinned_knight_never_moves", "4r3/8/8/8/8/8/4N3/4K3 w - - 0 1", encode_move(SQ_E2, SQ_C3),
     false},
    {"pinned_pawn_push_along_file", "4r3/8/8/8/8/8/4P3/4K3 w - - 0 1", encode_move(SQ_E2, SQ_E4),
     true},
    {"king_steps_into_attack", "4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", encode_move(SQ_E1, SQ_E2), false},
    // is_legal alone accepts the step back along the checking rook's line; the king still
    // blocks its own x-ray. Evasion generation never produces it.
    {"king_backs_along_checking_rank", "8/8/8/8/k7/8/8/r3K3 w - - 0 1", encode_move(SQ_E1, SQ_F1),
     true},
};

class LegalityTest : public ::testing::TestWithParam<LegalityCase> {};

TEST_P(LegalityTest, IsLegal) {
  Position pos;
  pos.set_from_fen(GetParam().fen, false);
  EXPECT_EQ(pos.is_legal(GetParam().move, pos.pinned_set()), GetParam().legal);
}

INSTANTIATE_TEST_SUITE_P(Cases, LegalityTest, ::testing::ValuesIn(LEGALITY_CASES),
                         [](const ::testing::TestParamInfo<LegalityCase>& row) {
                           return std::string(row.param.name);
                         });

TEST(Legality, EvasionsNeverStepBackAlongTheCheckingLine) {
  Position pos;
  pos.set_from_fen("8/8/8/8/k7/8/8/r3K3 w - - 0 1", false);
  EXPECT_FALSE(LegalMoves(pos).contains(encode_move(SQ_E1, SQ_F1)));
  EXPECT_FALSE(pos.is_plausible(encode_move(SQ_E1, SQ_F1)));
  EXPECT_TRUE(LegalMoves(pos).contains(encode_move(SQ_E1, SQ_E2)));
}

// Plausibility of moves from the hash table or killer slots that no longer fit the position.
struct PlausibleCase {
  const char* name;
  const char* fen;
  Move move;
  bool plausible;
};

void PrintTo(const PlausibleCase& c, std::ostream* os) { *os << c.name << ": " << c.fen; }

const PlausibleCase PLAUSIBLE_CASES[] = {
    {"from_square_holds_enemy", "4k3/8/8/8/8/8/4n3/4K3 w - - 0 1", encode_move(SQ_E2, SQ_G3),
     false},
    {"double_push_across_piece", "4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", encode_move(SQ_E2, SQ_E4),
     false},
    {"double_push_onto_piece", "4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", encode_move(SQ_E2, SQ_E4),
     false},
    {"double_push_free", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", encode_move(SQ_E2, SQ_E4), true},
    {"normal_move_onto_last_rank", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", encode_move(SQ_A7, SQ_A8),
     false},
    {"promotion_bits_on_normal_move", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
     encode_move(SQ_E2, SQ_E3) | 0x3000, false},
    {"pawn_capture_wraps_board_edge", "4k3/8/8/8/8/p7/7P/4K3 w - - 0 1", encode_move(SQ_H2, SQ_A3),
     false},
    {"pawn_moves_backwards", "4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", encode_move(SQ_E3, SQ_E2), false},
    {"double_check_blocks_nothing", "4k3/8/8/8/8/5n2/4r3/R3K3 w - - 0 1", encode_move(SQ_A1, SQ_A2),
     false},
    {"double_check_capture_rejected", "4k3/8/8/8/8/5n2/R3r3/4K3 w - - 0 1",
     encode_move(SQ_A2, SQ_E2), false},
    {"double_check_king_escapes", "4k3/8/8/8/8/5n2/4r3/4K3 w - - 0 1", encode_move(SQ_E1, SQ_F2),
     false},
    {"single_check_block", "4k3/8/8/8/8/8/8/R3K2r w - - 0 1", encode_move(SQ_A1, SQ_F1), false},
    {"single_check_capture", "4k3/8/8/8/8/8/8/4K2r w - - 0 1", encode_move(SQ_E1, SQ_D2), true},
};

class PlausibleTest : public ::testing::TestWithParam<PlausibleCase> {};

TEST_P(PlausibleTest, IsPlausible) {
  Position pos;
  pos.set_from_fen(GetParam().fen, false);
  EXPECT_EQ(pos.is_plausible(GetParam().move), GetParam().plausible);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlausibleTest, ::testing::ValuesIn(PLAUSIBLE_CASES),
                         [](const ::testing::TestParamInfo<PlausibleCase>& row) {
                           return std::string(row.param.name);
                         });

// gives_check for direct, discovered, promotion, en-passant and castling checks.
struct CheckCase {
  const char* name;
  const char* fen;
  const char* move;
  bool check;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name << ": " << c.fen; }

const CheckCase CHECK_CASES[] = {
    {"direct_knight", "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1f3", false},
    {"direct_knight_check", "4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4f6", true},
    {"pawn_push_uncovers_bishop", "7k/8/8/8/3P4/8/1B6/K7 w - - 0 1", "d4d5", true},
    {"king_moves_along_uncovered_line", "8/8/8/8/R2K3k/8/8/8 w - - 0 1", "d4e4", false},
    {"king_leaves_uncovered_line", "8/8/8/8/R2K3k/8/8/8 w - - 0 1", "d4d5", true},
    {"pawn_push_stays_on_file", "4k3/8/8/8/8/4P3/8/4RK2 w - - 0 1", "e3e4", false},
    {"knight_promotion_checks", "8/4P3/3k4/8/8/8/8/K7 w - - 0 1", "e7e8n", true},
    {"queen_promotion_misses", "8/4P3/3k4/8/8/8/8/K7 w - - 0 1", "e7e8q", false},
    {"promotion_through_vacated_square", "8/k3P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", false},
    {"rook_promotion_along_rank", "7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8r", true},
    {"en_passant_uncovers_rook", "8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1", "e5d6", true},
    {"en_passant_uncovers_bishop", "8/8/7k/3pP3/8/8/8/B3K3 w - d6 0 1", "e5d6", false},
    {"en_passant_direct_check", "8/8/8/3pP3/2k5/8/8/4K3 w - d6 0 1", "e5d6", false},
    {"castling_rook_checks", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},
    {"castling_quiet", "6k1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},
    {"queen_side_castling_checks", "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", true},
};

class GivesCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(GivesCheckTest, MatchesTheCheckersAfterTheMove) {
  const CheckCase& c = GetParam();
  Position pos;
  pos.set_from_fen(c.fen, false);
  const Move m = move_of(pos, c.move);
  const CheckContext ctx = pos.make_check_context();
  EXPECT_EQ(pos.gives_check(m, ctx), c.check);
  PositionState st;
  pos.make_move(m, st);
  EXPECT_EQ(pos.in_check(), c.check);
  EXPECT_TRUE(pos.position_is_ok());
}

INSTANTIATE_TEST_SUITE_P(Cases, GivesCheckTest, ::testing::ValuesIn(CHECK_CASES),
                         [](const ::testing::TestParamInfo<CheckCase>& row) {
                           return std::string(row.param.name);
                         });

// gives_check against the checkers found after making the move, at every node of shallow
// trees: a wrong flag would leave make_move's checkers wrong as well.
TEST(GivesCheck, AgreesWithTheCheckersOfTheNextPosition) {
  Position pos;
  for (const char* fen : STANDARD_POSITIONS) {
    pos.set_from_fen(fen, false);
    walk_tree(pos, 2, [](Position& node) {
      const CheckContext ctx = node.make_check_context();
      for (const ScoredMove& sm : LegalMoves(node)) {
        const bool check = node.gives_check(sm.move, ctx);
        PositionState st;
        node.make_move(sm.move, st, ctx, check);
        const bool really = (node.attackers(node.king_square(node.side())) &
                             node.color_occupancy[opponent(node.side())]) != 0;
        node.unmake_move(sm.move);
        ASSERT_EQ(check, really) << node.fen_text() << " " << uci_move_text(sm.move, false);
      }
    });
  }
}

// Static exchange: values of the swap sequence on the target square.
struct ExchangeCase {
  const char* name;
  const char* fen;
  const char* move;
  Value value;
};

void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.name << ": " << c.fen; }

const ExchangeCase EXCHANGE_CASES[] = {
    {"queen_takes_free_pawn", "4k3/8/8/3p4/8/8/3Q4/4K3 w - - 0 1", "d2d5", 198},
    {"queen_takes_defended_pawn", "4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", "d2d5", 198 - 2521},
    {"king_recapture_refuted_by_rook", "8/8/8/3pk3/8/8/3Q4/3R2K1 w - - 0 1", "d2d5", 198},
    {"king_recapture_stands", "8/8/8/3pk3/8/8/3Q4/6K1 w - - 0 1", "d2d5", 198 - 2521},
    {"pawn_takes_defended_knight", "4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 817 - 198},
    {"rook_takes_knight_defended_by_pawn", "4k3/8/4p3/3n4/8/8/8/3RK3 w - - 0 1", "d1d5",
     817 - 1270},
    {"rooks_doubled_on_both_sides", "3rk3/3r4/8/3n4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 817 - 1270},
    {"x_ray_rook_wins_the_knight", "3rk3/8/8/3n4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 817},
    // A pawn that recaptures opens the diagonal behind it: the bishop takes the rook last.
    {"x_ray_bishop_behind_recapturing_pawn", "3r3k/8/4p3/3n4/2P2N2/8/B7/6K1 w - - 0 1", "f4d5",
     198},
    // A queen that recaptures opens the file behind it: the rook takes the last rook.
    {"x_ray_rook_behind_recapturing_queen", "3r3k/3r4/8/3n4/5N2/8/3Q4/3R2K1 w - - 0 1", "f4d5", 19},
    {"quiet_move_to_attacked_square", "4k3/8/8/3p4/8/8/8/2R1K3 w - - 0 1", "c1c4", -1270},
    {"quiet_move_to_safe_square", "4k3/8/8/8/8/8/8/2R1K3 w - - 0 1", "c1c4", 0},
    {"en_passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 198},
    {"castling", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 0},
};

class ExchangeTest : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(ExchangeTest, Value) {
  const ExchangeCase& c = GetParam();
  Position pos;
  pos.set_from_fen(c.fen, false);
  const Move m = move_of(pos, c.move);
  EXPECT_EQ(pos.static_exchange(m), c.value);
  EXPECT_EQ(pos.static_exchange_sign(m) < 0, c.value < 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExchangeTest, ::testing::ValuesIn(EXCHANGE_CASES),
                         [](const ::testing::TestParamInfo<ExchangeCase>& row) {
                           return std::string(row.param.name);
                         });

// Draw rules: material, the fifty-move rule (not when mated) and repetitions along the
// state chain, which never reach across an irreversible move or a null move.
struct DrawCase {
  const char* name;
  const char* fen;
  const char* moves;  // played from the FEN, blank-separated; "null" passes
  bool drawn;
};

void PrintTo(const DrawCase& c, std::ostream* os) {
  *os << c.name << ": " << c.fen << " " << c.moves;
}

constexpr const char* KNIGHTS = "4k1n1/8/8/8/8/8/8/4K1N1 w - - 0 1";

const DrawCase DRAW_CASES[] = {
    {"bare_kings", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "", true},
    {"king_and_bishop", "4k3/8/8/8/8/8/8/3BK3 w - - 0 1", "", true},
    {"king_and_knight", "4k3/8/8/8/8/8/8/3NK3 b - - 0 1", "", true},
    {"two_knights", "4k3/8/8/8/8/8/8/2NNK3 w - - 0 1", "", false},
    {"knight_each", "4kn2/8/8/8/8/8/8/3NK3 w - - 0 1", "", false},
    {"lone_pawn", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "", false},
    {"fifty_moves", "4k3/8/8/8/8/8/8/R3K3 w - - 100 80", "", true},
    {"forty_nine_and_a_half", "4k3/8/8/8/8/8/8/R3K3 w - - 99 80", "", false},
    {"fifty_moves_in_check", "7k/8/8/8/8/8/8/K6R b - - 100 80", "", true},
    {"fifty_moves_but_mated", "4R2k/6pp/8/8/8/8/8/K7 b - - 100 80", "", false},
    {"repetition_after_four_plies", KNIGHTS, "g1f3 g8f6 f3g1 f6g8", true},
    {"no_repetition_after_three", KNIGHTS, "g1f3 g8f6 f3g1", false},
    {"repetition_after_eight_plies", KNIGHTS, "g1f3 g8f6 f3d4 f6d5 d4f3 d5f6 f3g1 f6g8", true},
    {"repetition_after_rule50_carry", "4k1n1/8/8/8/8/8/8/4K1N1 w - - 20 1", "g1f3 g8f6 f3g1 f6g8",
     true},
    {"repetition_after_pawn_move", "4k1n1/8/8/8/8/8/4P3/4K1N1 w - - 0 1",
     "e2e3 g8f6 g1f3 f6g8 f3g1", true},
    {"null_moves_between", KNIGHTS, "g1f3 g8f6 null f6g8 f3g1 null", false},
    {"repetition_after_null_move", KNIGHTS, "null g8f6 g1f3 f6g8 f3g1", true},
};

class DrawTest : public ::testing::TestWithParam<DrawCase> {};

TEST_P(DrawTest, IsDrawn) {
  const DrawCase& c = GetParam();
  Position pos;
  pos.set_from_fen(c.fen, false);
  std::vector<std::unique_ptr<PositionState>> states;
  NullMoveBackup backup;
  std::istringstream moves(c.moves);
  std::string text;
  while (moves >> text) {
    if (text == "null") {
      pos.make_null_move(backup);
      continue;
    }
    states.push_back(std::make_unique<PositionState>());
    pos.make_move(move_of(pos, text.c_str()), *states.back());
  }
  EXPECT_EQ(pos.is_drawn(), c.drawn);
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawTest, ::testing::ValuesIn(DRAW_CASES),
                         [](const ::testing::TestParamInfo<DrawCase>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
