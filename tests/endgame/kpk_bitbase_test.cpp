// KPK bitbase: known king-and-pawn results (key squares, opposition, rook-pawn draws, the
// positions decided by the build's first classification) and a cross-check of the whole
// table against an independent retrograde solution played with the engine's move generator,
// and the stored table against the build's own construction.
#include "endgame/kpk_bitbase.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "position/position.h"
#include "support/board_fen.h"

namespace {

struct KpkCase {
  const char* name;
  Square wking, pawn, bking;
  Color side;
  bool won;
};

void PrintTo(const KpkCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const KpkCase KpkCases[] = {
  // Decided by the classification before any move is examined.
  {"pawn d5 with king d6, king d8, White to move", SQ_D6, SQ_D5, SQ_D8, WHITE, true},
  {"pawn d5 with king d6, king d8, Black to move", SQ_D6, SQ_D5, SQ_D8, BLACK, true},
  {"opposition d5-d7, White to move draws", SQ_D5, SQ_D4, SQ_D7, WHITE, false},
  {"opposition d5-d7, Black to move loses", SQ_D5, SQ_D4, SQ_D7, BLACK, true},
  {"stalemate Kc6 Pc7 against Kc8", SQ_C6, SQ_C7, SQ_C8, BLACK, false},
  {"rook pawn a6 with the king in the corner", SQ_B6, SQ_A6, SQ_A8, BLACK, false},
  {"king trapped on a7 in front of its pawn, White to move", SQ_A7, SQ_A6, SQ_C7, WHITE, false},
  {"king trapped on a7 in front of its pawn, Black to move", SQ_A7, SQ_A6, SQ_C7, BLACK, false},
  {"pawn queens safely from the seventh", SQ_B6, SQ_E7, SQ_H1, WHITE, true},
  {"queening square covered by the defending king only", SQ_A1, SQ_D7, SQ_C7, WHITE, false},
  {"new queen guarded by its king", SQ_C7, SQ_D7, SQ_E7, WHITE, true},
  {"Black takes the undefended pawn", SQ_A1, SQ_C4, SQ_D5, BLACK, false},
  {"king blockading straight in front of the pawn", SQ_C3, SQ_D4, SQ_D5, WHITE, false},
  // Key squares of a pawn on the fourth rank or lower: d6, e6, f6 for an e4 pawn.
  {"king on key square e6 of the e4 pawn, Black to move", SQ_E6, SQ_E4, SQ_E8, BLACK, true},
  {"king on key square d6 of the e4 pawn, White to move", SQ_D6, SQ_E4, SQ_E8, WHITE, true},
  {"king on key square f6 of the e4 pawn, White to move", SQ_F6, SQ_E4, SQ_D8, WHITE, true},
  // Opposition in front of the pawn.
  {"opposition c5-c7, White to move draws", SQ_C5, SQ_C4, SQ_C7, WHITE, false},
  {"opposition c5-c7, Black to move loses", SQ_C5, SQ_C4, SQ_C7, BLACK, true},
  {"pawn on the fifth wins even with the opposition lost", SQ_E6, SQ_E5, SQ_E8, WHITE, true},
  {"kings in opposition in front of a pawn on the second", SQ_C3, SQ_C2, SQ_C5, WHITE, false},
  // Rook-pawn draws and wins.
  {"h-pawn with the defending king in the corner", SQ_G5, SQ_H4, SQ_H8, WHITE, false},
  {"a-pawn, defending king reaches b8", SQ_B6, SQ_A5, SQ_B8, BLACK, false},
  {"a-pawn, defending king on c7 shuts the trapped king in", SQ_A8, SQ_A7, SQ_C7, WHITE, false},
  {"a-pawn with its king controlling a8", SQ_B7, SQ_A2, SQ_H8, BLACK, true},
  {"a-pawn outruns a distant king", SQ_H1, SQ_A5, SQ_G6, WHITE, true},
  {"a-pawn caught by the square rule", SQ_H1, SQ_A5, SQ_E6, BLACK, false},
};
// clang-format on

// The rook-pawn rows above are given with their h-file twins where the bitbase only keeps
// files a to d; those rows are mirrored left to right before probing.
Square to_stored_half(Square s, Square pawn) { return file_of(pawn) >= FILE_E ? s ^ 7 : s; }

class KpkKnownResults : public ::testing::TestWithParam<KpkCase> {};

TEST_P(KpkKnownResults, BitbaseAgrees) {
  const KpkCase& c = GetParam();
  const Square w = to_stored_half(c.wking, c.pawn), b = to_stored_half(c.bking, c.pawn);
  const Square p = to_stored_half(c.pawn, c.pawn);
  EXPECT_EQ(kpk_wins(w, p, b, c.side), c.won);
}

INSTANTIATE_TEST_SUITE_P(Kpk, KpkKnownResults, ::testing::ValuesIn(KpkCases));

TEST(KpkIndex, BitLayout) {
  EXPECT_EQ(kpk_index(SQ_A1, SQ_A1, SQ_A2, WHITE), 0);
  EXPECT_EQ(kpk_index(SQ_A1, SQ_A1, SQ_A2, BLACK), 1);
  EXPECT_EQ(kpk_index(SQ_A1, SQ_H8, SQ_A2, WHITE), 2 * 63);
  EXPECT_EQ(kpk_index(SQ_H8, SQ_A1, SQ_A2, WHITE), 128 * 63);
  EXPECT_EQ(kpk_index(SQ_A1, SQ_A1, SQ_D2, WHITE), 8192 * 3);
  EXPECT_EQ(kpk_index(SQ_H8, SQ_H8, SQ_D7, BLACK), KPK_POSITIONS - 1);
}

// An independent solution of king and pawn against king: every legal position with the pawn
// on files a to d is set up from FEN and its legal moves are played. A promotion to queen or
// rook wins unless Black can take the new piece at once or is stalemated (king and queen or
// rook against king wins from any position with the stronger side to move); a capture of the
// pawn or a minor promotion draws. Results are then propagated to a fixed point.
class KpkSolver {
 public:
  enum Result : uint8_t { UNKNOWN, WIN, DRAW, ILLEGAL };

  KpkSolver() : results_(KPK_POSITIONS, ILLEGAL), first_(KPK_POSITIONS + 1, 0) {
    for (int i = 0; i < KPK_POSITIONS; ++i) {
      first_[i] = static_cast<int>(successors_.size());
      expand(i);
    }
    first_[KPK_POSITIONS] = static_cast<int>(successors_.size());
    propagate();
  }

  Result result(int index) const { return results_[index]; }

 private:
  static constexpr int TERMINAL_WIN = -1, TERMINAL_DRAW = -2;

  static std::string fen_of(Square w, Square b, Square p, Color side) {
    std::string board(64, '.');
    board[w] = 'K';
    board[b] = 'k';
    board[p] = 'P';
    return board_fen(board, side == WHITE);
  }

  // Result of a promotion to queen or rook, Black to move.
  static int after_promotion(const Position& pos, Square promoted) {
    const LegalMoves replies(pos);
    if (replies.size() == 0) return pos.in_check() ? TERMINAL_WIN : TERMINAL_DRAW;
    for (const ScoredMove& m : replies)
      if (to_square(m.move) == promoted) return TERMINAL_DRAW;
    return TERMINAL_WIN;
  }

  void expand(int index) {
    const Color side = index & 1;
    const Square b = (index >> 1) & 63, w = (index >> 7) & 63;
    const Square p = make_square((index >> 13) & 3, ((index >> 15) & 7) + 1);
    if (w == b || w == p || b == p) return;
    const std::string fen = fen_of(w, b, p, side);
    if (check_fen(fen) != FEN_OK) return;

    Position pos;
    pos.set_from_fen(fen, false);
    results_[index] = UNKNOWN;
    for (const ScoredMove& m : LegalMoves(pos)) {
      PositionState st;
      pos.make_move(m.move, st);
      if (kind_of(m.move) == PROMOTION) {
        const PieceType pt = promotion_type(m.move);
        successors_.push_back(pt == QUEEN || pt == ROOK ? after_promotion(pos, to_square(m.move))
                                                        : TERMINAL_DRAW);
      } else if (pos.count(W_PAWN) == 0) {
        successors_.push_back(TERMINAL_DRAW);
      } else {
        successors_.push_back(kpk_index(pos.king_square(WHITE), pos.king_square(BLACK),
                                        pos.squares(W_PAWN)[0], pos.side()));
      }
      pos.unmake_move(m.move);
    }
    if (first_[index] == static_cast<int>(successors_.size()))  // no legal move
      results_[index] = pos.in_check() && side == BLACK ? WIN : DRAW;
  }

  Result outcome(int successor) const {
    if (successor == TERMINAL_WIN) return WIN;
    if (successor == TERMINAL_DRAW) return DRAW;
    return results_[successor];
  }

  void propagate() {
    for (bool changed = true; changed;) {
      changed = false;
      for (int i = 0; i < KPK_POSITIONS; ++i) {
        if (results_[i] != UNKNOWN) continue;
        const Result good = (i & 1) == WHITE ? WIN : DRAW;  // what the side to move seeks
        bool all_bad = true, found_good = false;
        for (int k = first_[i]; k < first_[i + 1]; ++k) {
          const Result r = outcome(successors_[k]);
          found_good |= r == good;
          all_bad &= r != good && r != UNKNOWN;
        }
        if (found_good || all_bad) {
          results_[i] = found_good ? good : (good == WIN ? DRAW : WIN);
          changed = true;
        }
      }
    }
  }

  std::vector<Result> results_;
  std::vector<int> first_;
  std::vector<int> successors_;
};

// Every legal position agrees with the solution; what the solver leaves unknown is a draw.
TEST(KpkBitbase, MatchesExhaustiveSolution) {
  const KpkSolver solver;
  int legal = 0, mismatches = 0;
  for (int i = 0; i < KPK_POSITIONS; ++i) {
    const KpkSolver::Result r = solver.result(i);
    if (r == KpkSolver::ILLEGAL) continue;
    ++legal;
    const bool won = (KpkWinBits[i >> 5] >> (i & 31)) & 1;
    if (won != (r == KpkSolver::WIN) && ++mismatches <= 10)
      ADD_FAILURE() << "index " << i << ": bitbase " << won << ", solver "
                    << (r == KpkSolver::WIN ? "win" : "no win");
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(legal, 150000);
}

// The stored table that start-up installs is word for word the one the classification and
// propagation compute.
TEST(KpkBitbase, StoredTableEqualsTheComputedOne) {
  std::vector<uint32_t> computed(KPK_WORDS);
  compute_kpk(computed.data());
  for (int w = 0; w < KPK_WORDS; ++w) {
    ASSERT_EQ(KpkStoredWinBits[w], computed[w]) << "word " << w;
    ASSERT_EQ(KpkWinBits[w], computed[w]) << "word " << w;
  }
}

// Illegal placements are never marked as won.
TEST(KpkBitbase, ImpossiblePositionsAreNotWon) {
  EXPECT_FALSE(kpk_wins(SQ_D4, SQ_D4, SQ_H8, WHITE));  // king on the pawn
  EXPECT_FALSE(kpk_wins(SQ_D4, SQ_B2, SQ_D5, BLACK));  // kings side by side
  EXPECT_FALSE(kpk_wins(SQ_H1, SQ_C4, SQ_D5, WHITE));  // Black in check, White to move
}

}  // namespace
