// Colour mirror of every endgame function: on random legal positions of each type's material,
// the object made for Black on the colour-mirrored position gives exactly what the object
// made for White gives on the original. Catches normalisation faults of every rule at once.
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "endgame/endgame.h"
#include "endgame/endgame_test_util.h"
#include "support/board_fen.h"

namespace {

#ifdef HALCYRA_SANITIZED
// Draws random legal positions for each row of MirrorCases and scores each one twice, as it stands
// for White and flipped for Black; the two results must be equal. random_fen supplies the
// position, apply picks the value or scaling object, and the test collects the distinct results to
// show that the sample exercised the rule. Sanitized builds run slower, so they draw fewer
// positions.
constexpr int POSITIONS_PER_ROW = 80;
#else
constexpr int POSITIONS_PER_ROW = 400;
#endif
// Bounds the retries, so that a row whose squares hardly ever give a legal position fails instead
// of looping forever.
constexpr int MAX_ATTEMPTS_PER_POSITION = 1000;

constexpr Bitboard ANYWHERE = ~0ULL;
// Ranks 2 to 7; random_fen applies this mask to pawns, which is why rows may give a pawn ANYWHERE.
constexpr Bitboard PAWN_RANKS = 0x00FFFFFFFFFFFF00ULL;
// Squares run along a rank, eight to a rank, so one file is every eighth bit: file number 7 turns
// 0x0101010101010101 into 0x8080808080808080. Both ends are included, and a reversed range gives
// an empty set.
constexpr Bitboard files(File from, File to) {
  Bitboard b = 0;
  for (File f = from; f <= to; ++f) b |= 0x0101010101010101ULL << f;
  return b;
}
// A rank is eight adjacent bits, so rank number 1 gives 0xFF00. Intersecting the result with
// files() gives a rectangle.
constexpr Bitboard ranks(Rank from, Rank to) {
  Bitboard b = 0;
  for (Rank r = from; r <= to; ++r) b |= 0xFFULL << (8 * r);
  return b;
}

// A piece and the squares it may be placed on.
struct Placement {
  Piece piece;
  Bitboard squares;
};

// One row needs an entry for each single piece, so two pawns take two entries. They are placed in
// list order, each on a square the earlier ones left free.
struct MirrorCase {
  const char* name;
  EndgameType type;
  std::vector<Placement> pieces;  // White is the attacker
};

void PrintTo(const MirrorCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const MirrorCase MirrorCases[] = {
  {"lone king: rook and pawn", LONE_KING_MATE,
   {{W_KING, ANYWHERE}, {W_ROOK, ANYWHERE}, {W_PAWN, ANYWHERE}, {B_KING, ANYWHERE}}},
  {"lone king: three knights", LONE_KING_MATE,
   {{W_KING, ANYWHERE}, {W_KNIGHT, ANYWHERE}, {W_KNIGHT, ANYWHERE}, {W_KNIGHT, ANYWHERE},
    {B_KING, ANYWHERE}}},
  {"KBNK", KBNK,
   {{W_KING, ANYWHERE}, {W_BISHOP, ANYWHERE}, {W_KNIGHT, ANYWHERE}, {B_KING, ANYWHERE}}},
  {"KPK", KPK, {{W_KING, ANYWHERE}, {W_PAWN, ANYWHERE}, {B_KING, ANYWHERE}}},
  {"KRKP", KRKP,
   {{W_KING, ANYWHERE}, {W_ROOK, ANYWHERE}, {B_KING, ANYWHERE}, {B_PAWN, ANYWHERE}}},
  {"KRKB", KRKB,
   {{W_KING, ANYWHERE}, {W_ROOK, ANYWHERE}, {B_KING, ANYWHERE}, {B_BISHOP, ANYWHERE}}},
  {"KRKN", KRKN,
   {{W_KING, ANYWHERE}, {W_ROOK, ANYWHERE}, {B_KING, ANYWHERE}, {B_KNIGHT, ANYWHERE}}},
  {"KQKR", KQKR,
   {{W_KING, ANYWHERE}, {W_QUEEN, ANYWHERE}, {B_KING, ANYWHERE}, {B_ROOK, ANYWHERE}}},
  {"KBBKN", KBBKN,
   {{W_KING, ANYWHERE}, {W_BISHOP, ANYWHERE}, {W_BISHOP, ANYWHERE}, {B_KING, ANYWHERE},
    {B_KNIGHT, ANYWHERE}}},
  {"KNNK", KNNK,
   {{W_KING, ANYWHERE}, {W_KNIGHT, ANYWHERE}, {W_KNIGHT, ANYWHERE}, {B_KING, ANYWHERE}}},
  {"minor pieces only", MINOR_PIECES_ONLY,
   {{W_KING, ANYWHERE}, {W_BISHOP, ANYWHERE}, {B_KING, ANYWHERE}, {B_KNIGHT, ANYWHERE}}},
  {"wrong bishop, h-pawns", WRONG_BISHOP_ROOK_PAWNS,
   {{W_KING, ANYWHERE}, {W_BISHOP, ANYWHERE}, {W_PAWN, files(FILE_H, FILE_H)},
    {W_PAWN, files(FILE_H, FILE_H)}, {B_KING, files(FILE_E, FILE_H)}, {B_KNIGHT, ANYWHERE}}},
  {"wrong bishop, a-pawn", WRONG_BISHOP_ROOK_PAWNS,
   {{W_KING, ANYWHERE}, {W_BISHOP, ANYWHERE}, {W_PAWN, files(FILE_A, FILE_A)},
    {B_KING, files(FILE_A, FILE_C)}}},
  {"queen against rook fortress", QUEEN_VS_ROOK_FORTRESS,
   {{W_KING, ranks(RANK_1, RANK_6)}, {W_QUEEN, ANYWHERE}, {B_KING, files(FILE_E, FILE_H) & ranks(RANK_7, RANK_8)},
    {B_ROOK, files(FILE_E, FILE_H) & ranks(RANK_6, RANK_6)},
    {B_PAWN, files(FILE_E, FILE_H) & ranks(RANK_7, RANK_7)},
    {B_PAWN, files(FILE_E, FILE_H) & ranks(RANK_6, RANK_7)}}},
  {"KRPKR anywhere", KRPKR,
   {{W_KING, ANYWHERE}, {W_ROOK, ANYWHERE}, {W_PAWN, ANYWHERE}, {B_KING, ANYWHERE},
    {B_ROOK, ANYWHERE}}},
  {"KRPKR advanced pawn, king near the queening square", KRPKR,
   {{W_KING, ANYWHERE}, {W_ROOK, ANYWHERE}, {W_PAWN, ranks(RANK_4, RANK_7)},
    {B_KING, ranks(RANK_5, RANK_8)}, {B_ROOK, ANYWHERE}}},
  {"KRPPKRP", KRPPKRP,
   {{W_KING, ANYWHERE}, {W_ROOK, ANYWHERE}, {W_PAWN, files(FILE_E, FILE_H) & ranks(RANK_2, RANK_5)},
    {W_PAWN, files(FILE_E, FILE_H) & ranks(RANK_2, RANK_5)},
    {B_KING, files(FILE_E, FILE_H) & ranks(RANK_4, RANK_8)}, {B_ROOK, ANYWHERE},
    {B_PAWN, files(FILE_E, FILE_H) & ranks(RANK_4, RANK_7)}}},
  {"pawns against bare king, a-file", PAWNS_VS_BARE_KING,
   {{W_KING, ANYWHERE}, {W_PAWN, files(FILE_A, FILE_A)}, {W_PAWN, files(FILE_A, FILE_A)},
    {B_KING, files(FILE_A, FILE_C)}}},
  {"pawns against bare king, h-file", PAWNS_VS_BARE_KING,
   {{W_KING, ANYWHERE}, {W_PAWN, files(FILE_H, FILE_H)}, {W_PAWN, files(FILE_H, FILE_H)},
    {W_PAWN, files(FILE_G, FILE_H)}, {B_KING, files(FILE_F, FILE_H)}}},
  {"KBPKB", KBPKB,
   {{W_KING, ANYWHERE}, {W_BISHOP, ANYWHERE}, {W_PAWN, files(FILE_C, FILE_F) & ranks(RANK_3, RANK_7)},
    {B_KING, files(FILE_C, FILE_F) & ranks(RANK_4, RANK_8)}, {B_BISHOP, ANYWHERE}}},
  {"KBPPKB", KBPPKB,
   {{W_KING, ANYWHERE}, {W_BISHOP, ANYWHERE}, {W_PAWN, files(FILE_C, FILE_E) & ranks(RANK_3, RANK_6)},
    {W_PAWN, files(FILE_C, FILE_E) & ranks(RANK_3, RANK_6)},
    {B_KING, files(FILE_C, FILE_E) & ranks(RANK_4, RANK_8)}, {B_BISHOP, ANYWHERE}}},
  {"KBPKN", KBPKN,
   {{W_KING, ANYWHERE}, {W_BISHOP, ANYWHERE}, {W_PAWN, files(FILE_C, FILE_F) & ranks(RANK_3, RANK_7)},
    {B_KING, files(FILE_C, FILE_F) & ranks(RANK_4, RANK_8)}, {B_KNIGHT, ANYWHERE}}},
  {"KNPK", KNPK,
   {{W_KING, ANYWHERE}, {W_KNIGHT, ANYWHERE}, {W_PAWN, (files(FILE_A, FILE_A) | files(FILE_H, FILE_H)) & ranks(RANK_6, RANK_7)},
    {B_KING, ranks(RANK_6, RANK_8)}}},
  {"pawn against pawn", PAWN_VS_PAWN,
   {{W_KING, ANYWHERE}, {W_PAWN, ANYWHERE}, {B_KING, ANYWHERE}, {B_PAWN, ANYWHERE}}},
};
// clang-format on

// A random legal FEN with the pieces on their allowed squares, either side to move.
std::string random_fen(const MirrorCase& c, std::mt19937& rng) {
  // Each attempt starts again from an empty board; an illegal placement is thrown away whole, not
  // repaired.
  for (int attempt = 0; attempt < MAX_ATTEMPTS_PER_POSITION; ++attempt) {
    char board[64];
    for (char& sq : board) sq = '.';
    bool placed = true;
    for (const Placement& p : c.pieces) {
      Bitboard free = p.squares;
      if (type_of(p.piece) == PAWN) free &= PAWN_RANKS;
      for (Square s = 0; s < 64; ++s)
        if (board[s] != '.') free &= ~(1ULL << s);
      const int n = __builtin_popcountll(free);
      // Earlier pieces may have taken all the squares this one is allowed. The break leaves only
      // the piece loop, so the flag tells the attempt to start over.
      if (n == 0) {
        placed = false;
        break;
      }
      // Picks the k-th free square, counting from 0, with equal chance for each. With squares 3,
      // 10 and 20 free and k = 1, square 3 lowers k to 0 and square 10 ends the search. k drops
      // only on free squares, and being below n it runs out before the board does.
      int k = std::uniform_int_distribution<int>(0, n - 1)(rng);
      Square s = 0;
      for (;; ++s)
        if ((free >> s & 1) && k-- == 0) break;
      board[s] = PieceLetters[p.piece];
    }
    if (!placed) continue;

    // The last random bit chooses the side to move, so check_fen judges legality for that side.
    const std::string fen = board_fen(std::string(board, 64), rng() & 1);
    if (check_fen(fen) == FEN_OK) return fen;
  }
  // Empty means that no attempt succeeded; the caller must test for it before setting up a
  // position.
  return "";
}

// Types below SCALING_FUNCTIONS have value objects and those above it scaling objects. Both
// results become int so that one comparison serves both groups. SCALING_FUNCTIONS itself has no
// object and must not be passed, since the pointer is used unchecked.
int apply(EndgameType type, Color attacker, const Position& pos) {
  return type < SCALING_FUNCTIONS ? value_endgame(type, attacker)->apply(pos)
                                  : scaling_endgame(type, attacker)->apply(pos);
}

// Two pawns of one rank: the later one in the piece list leads, so only a list in file
// order is sure to mirror into the same order. Such positions are left out.
bool pawns_share_a_rank(const Position& pos) {
  // The count is tested first, so the second list entry is read only when there are two pawns.
  return pos.count(W_PAWN) == 2 &&
         rank_of(pos.squares(W_PAWN)[0]) == rank_of(pos.squares(W_PAWN)[1]);
}

class EndgameMirror : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(EndgameMirror, BlackObjectOnMirroredPositionAgrees) {
  const MirrorCase& c = GetParam();
  // A fixed seed per type makes a failure repeatable with the same standard library; the
  // distribution may yield other numbers under another one. Rows sharing a type start from the
  // same seed but differ in their allowed squares.
  std::mt19937 rng(20240601u + c.type);
  std::set<int> results;
  int compared = 0;
  for (int i = 0; i < POSITIONS_PER_ROW; ++i) {
    const std::string fen = random_fen(c, rng);
    ASSERT_FALSE(fen.empty()) << "no legal placement found";
    Position pos, mirrored;
    pos.set_from_fen(fen, false);
    // Skipped before counting, so these positions do not add to compared.
    if (c.type == KBPPKB && pawns_share_a_rank(pos)) continue;
    mirrored.set_from_fen(fen, false);
    mirrored.flip();

    const int original = apply(c.type, WHITE, pos);
    // Stops the row at the first mismatch and prints the unflipped position, from which both sides
    // can be rebuilt.
    ASSERT_EQ(apply(c.type, BLACK, mirrored), original) << fen;
    results.insert(original);
    ++compared;
  }
  // Keeps the skips from hollowing out the test: of 400 positions at least 201 must have been
  // compared, of 80 at least 41.
  EXPECT_GT(compared, POSITIONS_PER_ROW / 2);
  // Two knights and lone minor pieces always draw; for every other rule the sample must
  // reach more than one outcome, or it shows nothing about the rule.
  if (c.type == KNNK || c.type == MINOR_PIECES_ONLY) {
    // Comparing the whole set demands a draw from every position, not just from one of them.
    EXPECT_EQ(results, std::set<int>{VALUE_DRAW});
  } else {
    EXPECT_GE(results.size(), 2u);
  }
}

// Without a name generator the tests are numbered by their place in MirrorCases, so inserting a
// row renumbers the later ones; PrintTo supplies the readable name.
INSTANTIATE_TEST_SUITE_P(Endgame, EndgameMirror, ::testing::ValuesIn(MirrorCases));

}  // namespace
