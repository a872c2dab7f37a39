// Making and unmaking moves: incremental keys and scores against the from-scratch values at
// every node of shallow trees, and exact restoration of the position by unmake_move.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "position/position.h"
#include "position/tree_walk.h"

namespace {

// At each node this walk only compares stored values with recomputed ones, so it can go one ply
// deeper than the restore walk. The restore walk makes every move at its deepest nodes too, so its
// moves also reach positions three plies from the root.
constexpr int INCREMENTAL_WALK_PLIES = 3;
constexpr int RESTORE_WALK_PLIES = 2;  // every move of these nodes is made and taken back

// Everything unmake_move must give back, with piece lists compared as sets of squares
// (a capture and its take-back may reorder a list).
struct Snapshot {
  std::array<Piece, 64> board;
  std::array<Bitboard, 8> type_occupancy;
  std::array<Bitboard, 2> color_occupancy;
  Bitboard occupied;
  std::array<int, 16> piece_count;
  std::array<std::array<Square, 16>, 16> list_squares;
  Color side;
  // Compared as an address: unmake_move must return to the very PositionState that was current
  // before the move, not to another one with equal contents.
  const PositionState* state;
  Key key, pawn_key, material_key;
  Score psq;
  Value npm_white, npm_black;
  int castling, rule50;
  Square ep;
  Bitboard checkers;

  explicit Snapshot(const Position& pos)
      : occupied(pos.occupied),
        side(pos.side()),
        state(pos.state),
        key(pos.key()),
        pawn_key(pos.pawn_key()),
        material_key(pos.material_key()),
        psq(pos.psq_score()),
        npm_white(pos.non_pawn_material(WHITE)),
        npm_black(pos.non_pawn_material(BLACK)),
        castling(pos.castling_rights()),
        rule50(pos.rule50()),
        ep(pos.ep_square()),
        checkers(pos.checkers()) {
    std::copy(pos.board, pos.board + 64, board.begin());
    std::copy(pos.type_occupancy, pos.type_occupancy + 8, type_occupancy.begin());
    std::copy(pos.color_occupancy, pos.color_occupancy + 2, color_occupancy.begin());
    std::copy(pos.piece_count, pos.piece_count + 16, piece_count.begin());
    // All 16 slots are copied and sorted, empty ones included. Rook lists a1, h1 and h1, a1
    // therefore compare equal, while a square left behind past the end of a list still shows up as
    // a difference.
    for (int p = 0; p < 16; ++p) {
      std::copy(pos.piece_squares[p], pos.piece_squares[p] + 16, list_squares[p].begin());
      std::sort(list_squares[p].begin(), list_squares[p].end());
    }
  }

  // list_index is not part of the snapshot, because it may change when a list is reordered.
  // Callers that need it checked run lists_agree as well.
  bool operator==(const Snapshot& o) const {
    return board == o.board && type_occupancy == o.type_occupancy &&
           color_occupancy == o.color_occupancy && occupied == o.occupied &&
           piece_count == o.piece_count && list_squares == o.list_squares && side == o.side &&
           state == o.state && key == o.key && pawn_key == o.pawn_key &&
           material_key == o.material_key && psq == o.psq && npm_white == o.npm_white &&
           npm_black == o.npm_black && castling == o.castling && rule50 == o.rule50 && ep == o.ep &&
           checkers == o.checkers;
  }
};

// list_index and piece_squares describe each other, and every slot past a list's end is empty.
bool lists_agree(const Position& pos) {
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    const Piece p = pos.board[s];
    // Goes from board to list: the slot that list_index names for an occupied square must hold
    // that same square. Empty squares are skipped, so whatever list_index holds there doesn't
    // matter.
    if (p != NO_PIECE && pos.piece_squares[p][pos.list_index[s]] != s) return false;
  }
  // A slot must be filled exactly when its number is below the count. With a count of 2, slots 0
  // and 1 hold squares and slots 2 to 15 hold NO_SQUARE, so both a gap and a leftover fail. A code
  // with count 0 needs sixteen empty slots.
  for (int p = 0; p < 16; ++p)
    for (int slot = 0; slot < 16; ++slot)
      if ((pos.piece_squares[p][slot] != NO_SQUARE) != (slot < pos.piece_count[p])) return false;
  return true;
}

// The incremental state of the current node equals the from-scratch computation.
void expect_state_from_scratch(const Position& pos) {
  // Adds the node's FEN to each failure reported below. A failed ASSERT returns from this helper
  // only, so the rest of the node's checks are skipped but the caller carries on.
  SCOPED_TRACE(pos.fen_text());
  ASSERT_TRUE(pos.position_is_ok());
  ASSERT_TRUE(lists_agree(pos));
  ASSERT_EQ(pos.key(), pos.full_key());
  ASSERT_EQ(pos.pawn_key(), pos.full_pawn_key());
  ASSERT_EQ(pos.material_key(), pos.full_material_key());
  ASSERT_EQ(pos.psq_score(), pos.full_psq_score());
  ASSERT_EQ(pos.non_pawn_material(WHITE), pos.full_non_pawn_material(WHITE));
  ASSERT_EQ(pos.non_pawn_material(BLACK), pos.full_non_pawn_material(BLACK));
  // attackers is masked with the opponent's pieces because the side's own pieces may also bear on
  // the king's square, and those are not checkers.
  const Bitboard checkers =
      pos.attackers(pos.king_square(pos.side())) & pos.color_occupancy[opponent(pos.side())];
  ASSERT_EQ(pos.checkers(), checkers);
}

struct WalkCase {
  const char* fen;
  bool chess960;
};

std::vector<WalkCase> walk_cases() {
  std::vector<WalkCase> cases;
  for (const char* fen : STANDARD_POSITIONS) cases.push_back({fen, false});
  for (const char* fen : CHESS960_POSITIONS) cases.push_back({fen, true});
  return cases;
}

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside
// WalkCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const WalkCase& c, std::ostream* os) {
  *os << c.fen << (c.chess960 ? " (Chess960)" : "");
}

class TreeWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(TreeWalkTest, IncrementalStateMatchesFromScratch) {
  Position pos;
  pos.set_from_fen(GetParam().fen, GetParam().chess960);
  int64_t nodes = 0;
  walk_tree(pos, INCREMENTAL_WALK_PLIES, [&](Position& node) {
    ++nodes;
    expect_state_from_scratch(node);
  });
  // The root alone counts as 1, so this fails if the walk never got below it and the comparisons
  // covered almost nothing.
  EXPECT_GT(nodes, 1);
}

// Both forms of make_move (the search's, with a precomputed check flag, and the convenience
// form) are taken back exactly, for every move of every node.
TEST_P(TreeWalkTest, UnmakeRestoresThePosition) {
  Position pos;
  pos.set_from_fen(GetParam().fen, GetParam().chess960);
  walk_tree(pos, RESTORE_WALK_PLIES, [&](Position& node) {
    const Snapshot before(node);
    // One context serves every move of the node. That holds only because each move is taken back
    // before the next gives_check, which needs the position as it was before the move.
    const CheckContext ctx = node.make_check_context();
    for (const ScoredMove& sm : LegalMoves(node)) {
      // The position points at st from make_move until unmake_move, so st must live at least that
      // long. Declaring it inside the loop gives each move its own state.
      PositionState st;
      node.make_move(sm.move, st, ctx, node.gives_check(sm.move, ctx));
      // The caller's st becomes the current state and links back to the one before it; this chain
      // is what unmake_move follows.
      ASSERT_EQ(node.state, &st);
      ASSERT_EQ(node.state->previous, before.state);
      ASSERT_TRUE(node.position_is_ok()) << uci_move_text(sm.move, node.is_chess960());
      node.unmake_move(sm.move);
      ASSERT_TRUE(Snapshot(node) == before)
          << node.fen_text() << " " << uci_move_text(sm.move, node.is_chess960());
      // Needed besides the snapshot, which ignores slot order: a capture taken back may leave the
      // piece in another slot, and list_index must have followed it.
      ASSERT_TRUE(lists_agree(node));

      // st can be used again here because unmake_move has already made the earlier state current.
      node.make_move(sm.move, st);
      ASSERT_TRUE(node.position_is_ok());
      node.unmake_move(sm.move);
      ASSERT_TRUE(Snapshot(node) == before);
    }
  });
}

// The key foreseen before a move, with which the search starts loading the child's table
// entry, is the key make_move computes for every move of normal kind that neither changes
// castling rights nor leaves an en-passant square.
TEST_P(TreeWalkTest, KeyAfterForeseesOrdinaryMoves) {
  Position pos;
  pos.set_from_fen(GetParam().fen, GetParam().chess960);
  int64_t foreseen = 0;
  walk_tree(pos, RESTORE_WALK_PLIES, [&](Position& node) {
    for (const ScoredMove& sm : LegalMoves(node)) {
      // Both the foreseen key and the old rights must be read before make_move changes the
      // position.
      const Key expected = node.key_after(sm.move);
      const int rights = node.castling_rights();
      PositionState st;
      node.make_move(sm.move, st);
      // Can only be decided after the move, when the new rights and en-passant square are known. A
      // double push that no enemy pawn can answer leaves no en-passant square, so it is still
      // compared.
      const bool ordinary = kind_of(sm.move) == NORMAL && node.castling_rights() == rights &&
                            node.ep_square() == NO_SQUARE;
      const Key actual = node.key();
      // Taken back before the test below, so that skipped moves restore the node too and the FEN
      // in a failure message is that of the parent.
      node.unmake_move(sm.move);
      if (!ordinary) continue;
      ++foreseen;
      ASSERT_EQ(expected, actual) << node.fen_text() << " "
                                  << uci_move_text(sm.move, node.is_chess960());
    }
  });
  // Guards against a walk in which every move was skipped and no key was compared.
  EXPECT_GT(foreseen, 0);
}

// No name generator is given, so GoogleTest numbers these cases; a FEN contains characters that
// test names don't allow.
INSTANTIATE_TEST_SUITE_P(ShallowTrees, TreeWalkTest, ::testing::ValuesIn(walk_cases()));

// One move and the position it leads to: rights, en-passant square and clock as written by
// fen_text, and keys and scores equal to those of the same position set up from scratch.
struct MoveCase {
  const char* name;
  const char* fen;
  bool chess960;
  const char* move;
  // Compared as text with fen_text, so spacing, field order and counters must match exactly. The
  // last field stays 1 in these rows even after a Black move such as e7e5.
  const char* fen_after;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MakeMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MakeMoveTest, LeadsToThePositionOfItsFen) {
  const MoveCase& c = GetParam();
  Position pos, expected;
  pos.set_from_fen(c.fen, c.chess960);
  expected.set_from_fen(c.fen_after, c.chess960);
  const Move m = parse_uci_move(pos, c.move);
  // Stops here if the text is not a legal move, since NO_MOVE must not reach make_move.
  ASSERT_NE(m, NO_MOVE);
  PositionState st;
  pos.make_move(m, st);
  EXPECT_EQ(pos.fen_text(), c.fen_after);
  EXPECT_TRUE(pos.position_is_ok());
  EXPECT_EQ(pos.key(), expected.key());
  EXPECT_EQ(pos.pawn_key(), expected.pawn_key());
  EXPECT_EQ(pos.material_key(), expected.material_key());
  EXPECT_EQ(pos.psq_score(), expected.psq_score());
  EXPECT_EQ(pos.non_pawn_material(WHITE), expected.non_pawn_material(WHITE));
  EXPECT_EQ(pos.non_pawn_material(BLACK), expected.non_pawn_material(BLACK));
  EXPECT_EQ(pos.checkers(), expected.checkers());
  pos.unmake_move(m);
  EXPECT_EQ(pos.fen_text(), c.fen);
}

constexpr const char* ROOKS = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";

// In the standard rows, a1a8 touches both a-file rook squares, so KQkq becomes Kk, and the capture
// sets the clock to 0. Castling also resets it, from 7 to 0, while a1b1 raises it from 0 to 1. The
// Chess960 rows write castling as the king moving onto its own rook: f1g1 ends with the king on g1
// and the rook on f1.
const MoveCase MOVE_CASES[] = {
    {"push_no_ep_without_capturer", "4k3/8/8/8/8/8/4P3/4K3 w - - 3 1", false, "e2e4",
     "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1"},
    {"push_sets_ep_for_capturer", "4k3/8/8/8/3p4/8/4P3/4K3 w - - 3 1", false, "e2e4",
     "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1"},
    {"black_push_sets_ep", "4k3/4p3/8/3P4/8/8/8/4K3 b - - 0 1", false, "e7e5",
     "4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1"},
    {"en_passant_capture", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 5 1", false, "e5d6",
     "4k3/8/3P4/8/8/8/8/4K3 b - - 0 1"},
    {"rook_takes_rook_drops_both_rights", ROOKS, false, "a1a8",
     "R3k2r/8/8/8/8/8/8/4K2R b Kk - 0 1"},
    {"king_move_drops_both_rights", ROOKS, false, "e1e2", "r3k2r/8/8/8/8/8/4K3/R6R b kq - 1 1"},
    {"rook_move_drops_its_right", ROOKS, false, "h1h5", "r3k2r/8/8/7R/8/8/8/R3K3 b Qkq - 1 1"},
    {"quiet_rook_move_counts", ROOKS, false, "a1b1", "r3k2r/8/8/8/8/8/8/1R2K2R b Kkq - 1 1"},
    {"castling_resets_clock", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 7 1", false, "e1g1",
     "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 0 1"},
    {"castling_queen_side", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 7 1", false, "e8c8",
     "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 0 1"},
    {"capture_promotion_with_check", "1r2k3/P7/8/8/8/8/8/4K3 w - - 4 1", false, "a7b8q",
     "1Q2k3/8/8/8/8/8/8/4K3 b - - 0 1"},
    {"under_promotion", "4k3/P7/8/8/8/8/8/4K3 w - - 4 1", false, "a7a8n",
     "N3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
    {"chess960_king_and_rook_swap", "4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true, "f1g1",
     "4k3/8/8/8/8/8/8/5RK1 b - - 0 1"},
    {"chess960_king_stays", "4k3/8/8/8/8/8/8/6KR w H - 0 1", true, "g1h1",
     "4k3/8/8/8/8/8/8/5RK1 b - - 0 1"},
    {"chess960_rook_lands_on_king_square", "4k3/8/8/8/8/8/8/1R1K4 w B - 0 1", true, "d1b1",
     "4k3/8/8/8/8/8/8/2KR4 b - - 0 1"},
    {"chess960_king_from_b_file", "4k3/8/8/8/8/8/8/RK6 w A - 0 1", true, "b1a1",
     "4k3/8/8/8/8/8/8/2KR4 b - - 0 1"},
    {"chess960_castling_gives_check", "3k4/8/8/8/8/8/8/1R1K4 w B - 0 1", true, "d1b1",
     "3k4/8/8/8/8/8/8/2KR4 b - - 0 1"},
};

// The row name becomes part of the test's name, so it must be unique in the table and use only
// letters, digits and underscores.
std::string move_case_name(const ::testing::TestParamInfo<MoveCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, MakeMoveTest, ::testing::ValuesIn(MOVE_CASES), move_case_name);

// A null move changes only side, en-passant square and counters; the key and score follow
// the from-scratch values and unmaking restores them exactly.
TEST(NullMove, PassesAndComesBack) {
  Position pos;
  pos.set_from_fen("4k3/8/8/8/3pP3/8/8/4K3 b - e3 3 1", false);
  ASSERT_EQ(pos.ep_square(), SQ_E3);
  const Key key = pos.key();
  const Score psq = pos.psq_score();
  NullMoveBackup backup;
  pos.make_null_move(backup);
  EXPECT_EQ(pos.side(), WHITE);
  EXPECT_EQ(pos.ep_square(), NO_SQUARE);
  EXPECT_EQ(pos.checkers(), 0u);
  EXPECT_EQ(pos.key(), pos.full_key());
  EXPECT_EQ(pos.psq_score(), pos.full_psq_score());
  // Passing from Black to White raises the score by exactly one TEMPO_SCORE, not two.
  EXPECT_EQ(pos.psq_score(), psq + TEMPO_SCORE);
  // The two counters part here: the distance from the last null move restarts at 0, while the
  // fifty-move clock goes on from 3 to 4.
  EXPECT_EQ(pos.plies_from_null(), 0);
  EXPECT_EQ(pos.rule50(), 4);
  pos.unmake_null_move(backup);
  EXPECT_EQ(pos.key(), key);
  EXPECT_EQ(pos.psq_score(), psq);
  EXPECT_EQ(pos.ep_square(), SQ_E3);
  EXPECT_EQ(pos.rule50(), 3);
  EXPECT_EQ(pos.side(), BLACK);
}

// position_is_ok, which guards make and unmake in checked builds, notices each kind of
// corruption on its own: one field of a consistent position changed at a time.
struct Corruption {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*apply)(Position& pos);
};

// The rows rely on the FEN used by the test below. White's rooks stand on a1 and h1, so slot 2 is
// the first one past the end of their list; e5, a2 and g1 are empty; and f4 holds no pawn that
// could have just passed f3.
const Corruption CORRUPTIONS[] = {
    {"key", [](Position& p) { p.state->key ^= 1; }},
    {"pawn_key", [](Position& p) { p.state->pawn_key ^= 1; }},
    {"material_key", [](Position& p) { p.state->material_key ^= 1; }},
    {"psq_score", [](Position& p) { p.state->psq_score += pack_score(0, 1); }},
    {"non_pawn_material", [](Position& p) { p.state->non_pawn_material[BLACK] += 1; }},
    {"checkers", [](Position& p) { p.state->checkers = SquareMask[SQ_A1]; }},
    {"piece_on_board_only", [](Position& p) { p.board[SQ_E5] = W_KNIGHT; }},
    {"piece_in_type_set_only", [](Position& p) { p.type_occupancy[KNIGHT] |= SquareMask[SQ_E5]; }},
    {"list_slot", [](Position& p) { p.piece_squares[W_ROOK][0] = SQ_A2; }},
    {"list_tail", [](Position& p) { p.piece_squares[W_ROOK][2] = SQ_A2; }},
    {"castling_rook_missing", [](Position& p) { p.castling_rook[WHITE_KINGSIDE] = SQ_G1; }},
    {"castling_mask", [](Position& p) { p.castling_mask[SQ_E8] = ALL_CASTLING_RIGHTS; }},
    {"ep_without_pawn", [](Position& p) { p.state->ep_square = SQ_F3; }},
};

TEST(PositionIsOk, NoticesEachCorruption) {
  const char* const fen = "r3k2r/8/8/8/3pP3/8/8/R3K2R b KQkq e3 0 1";
  Position intact;
  intact.set_from_fen(fen, false);
  // The control: if the untouched position failed as well, every row below would pass without
  // proving anything.
  ASSERT_TRUE(intact.position_is_ok());
  ASSERT_EQ(intact.ep_square(), SQ_E3);
  for (const Corruption& c : CORRUPTIONS) {
    // A fresh position for each row keeps one corruption from hiding whether the next is noticed.
    Position pos;
    pos.set_from_fen(fen, false);
    c.apply(pos);
    EXPECT_FALSE(pos.position_is_ok()) << c.name;
  }
}

}  // namespace
