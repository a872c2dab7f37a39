// FEN input and output: round trips, the three castling-field forms, the reader's repairs of
// incomplete or unusable fields, check_fen's refusals (piece-count extremes among them), flip,
// and a fuzz loop that feeds the reader arbitrary text and extreme boards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/random.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "position/tree_walk.h"
#include "support/board_fen.h"

namespace {

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// fen_text has to reproduce the tables character for character, so their entries must be in the
// form it writes, including the castling field and both counters.
TEST(Fen, StandardAndChess960PositionsWriteBackUnchanged) {
  Position pos;
  for (const char* fen : STANDARD_POSITIONS) {
    pos.set_from_fen(fen, false);
    EXPECT_EQ(pos.fen_text(), fen);
    EXPECT_TRUE(pos.position_is_ok()) << fen;
  }
  pos.set_from_fen(CHESS960_POSITIONS[2], true);
  EXPECT_EQ(pos.fen_text(), CHESS960_POSITIONS[2]);
}

TEST(Fen, StartPositionCastlingMasks) {
  Position pos;
  pos.set_from_fen(START_FEN, false);
  EXPECT_EQ(pos.castling_rights(), ALL_CASTLING_RIGHTS);
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    // Each mask is 15 less the rights that end when a piece leaves or reaches the square. White's
    // king side counts 1, Black's king side 2, White's queen side 4 and Black's queen side 8. So
    // e1 loses 1 and 4 and keeps 10, a1 loses 4 and keeps 11, and e8 loses 2 and 8 and keeps 5.
    // Squares without a king or castling rook keep all 15.
    const int expected = s == SQ_E1   ? 10
                         : s == SQ_A1 ? 11
                         : s == SQ_H1 ? 14
                         : s == SQ_E8 ? 5
                         : s == SQ_A8 ? 7
                         : s == SQ_H8 ? 13
                                      : 15;
    EXPECT_EQ(pos.castling_mask[s], expected) << square_name(s);
  }
}

// A castling field and what it grants: the rights, each right's rook and the field as
// fen_text writes it back.
struct CastlingCase {
  const char* name;
  const char* fen;
  bool chess960;
  // Sum of the granted rights: 1 for white king side, 2 for black king side, 4 for white queen
  // side and 8 for black queen side. Both white rights make 5.
  int rights;
  Square rooks[4];  // white king side, black king side, white queen side, black queen side
  // Depends on the mode as well as on the rights: the same start position gives KQkq in standard
  // mode and HAha in Chess960.
  const char* written;
};

void PrintTo(const CastlingCase& c, std::ostream* os) { *os << c.name << ": " << c.fen; }

// Marks a right that is not granted; the test then skips the rook lookup for it.
constexpr Square NONE = NO_SQUARE;

// K and Q pick the outermost rook on their side of the king, so with rooks on f1 and h1 K means
// h1, while the file letter F selects the inner one. Letters with no usable rook are dropped one
// by one, and the rest of the field still counts: KQ with a rook on h1 alone leaves 1, and KxKQQ
// gives 5. A king off its first rank loses both rights.
const CastlingCase CASTLING_CASES[] = {
    {"standard_kqkq", START_FEN, false, 15, {SQ_H1, SQ_H8, SQ_A1, SQ_A8}, "KQkq"},
    {"standard_by_files",
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1",
     false,
     15,
     {SQ_H1, SQ_H8, SQ_A1, SQ_A8},
     "KQkq"},
    {"chess960_writes_files", START_FEN, true, 15, {SQ_H1, SQ_H8, SQ_A1, SQ_A8}, "HAha"},
    {"xfen_king_off_the_e_file",
     "r1k1r2q/p1ppp1pp/8/8/8/8/P1PPP1PP/R1K1R2Q w KQkq - 0 1",
     true,
     15,
     {SQ_E1, SQ_E8, SQ_A1, SQ_A8},
     "EAea"},
    {"xfen_takes_outermost_rook",
     "4k3/8/8/8/8/8/8/R3KR1R w KQ - 0 1",
     true,
     5,
     {SQ_H1, NONE, SQ_A1, NONE},
     "HA"},
    {"file_letter_inner_rook",
     "4k3/8/8/8/8/8/8/R3KR1R w FA - 0 1",
     true,
     5,
     {SQ_F1, NONE, SQ_A1, NONE},
     "FA"},
    {"file_letter_rooks_beside_king",
     "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
     true,
     15,
     {SQ_H1, SQ_H8, SQ_F1, SQ_F8},
     "HFhf"},
    {"king_off_first_rank",
     "4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1",
     false,
     0,
     {NONE, NONE, NONE, NONE},
     "-"},
    {"no_rook_on_that_side",
     "4k3/8/8/8/8/8/8/4K2R w KQ - 0 1",
     false,
     1,
     {SQ_H1, NONE, NONE, NONE},
     "K"},
    {"enemy_rook_does_not_count",
     "4k3/8/8/8/8/8/8/r3K2R w KQ - 0 1",
     false,
     1,
     {SQ_H1, NONE, NONE, NONE},
     "K"},
    {"file_letter_on_empty_square",
     "4k3/8/8/8/8/8/8/R3K2R w G - 0 1",
     true,
     0,
     {NONE, NONE, NONE, NONE},
     "-"},
    {"black_queen_side_only",
     "r3k3/8/8/8/8/8/8/4K3 w kq - 0 1",
     false,
     8,
     {NONE, NONE, NONE, SQ_A8},
     "q"},
    {"stray_and_repeated_letters",
     "r3k2r/8/8/8/8/8/8/R3K2R w KxKQQ - 0 1",
     false,
     5,
     {SQ_H1, NONE, SQ_A1, NONE},
     "KQ"},
};

class CastlingFieldTest : public ::testing::TestWithParam<CastlingCase> {};

TEST_P(CastlingFieldTest, GrantsTheUsableRights) {
  const CastlingCase& c = GetParam();
  Position pos;
  pos.set_from_fen(c.fen, c.chess960);
  EXPECT_EQ(pos.castling_rights(), c.rights);
  // Must keep the order of the rooks field, since index j is used for both.
  const CastlingRight bits[4] = {WHITE_KINGSIDE, BLACK_KINGSIDE, WHITE_QUEENSIDE, BLACK_QUEENSIDE};
  // Rooks are asked for only where a right is expected, because rook_of_right has no meaningful
  // answer for a right that was not granted.
  for (int j = 0; j < 4; ++j)
    if (c.rooks[j] != NONE) {
      EXPECT_EQ(pos.rook_of_right(bits[j]), c.rooks[j]) << j;
    }
  const std::string fen = pos.fen_text();
  // The castling field starts after the second blank. If the placement has n characters, the
  // blanks stand at n and n + 2 and the field begins at n + 3.
  const size_t field = fen.find(' ', fen.find(' ') + 1) + 1;
  EXPECT_EQ(fen.substr(field, fen.find(' ', field) - field), c.written);
  EXPECT_TRUE(pos.position_is_ok());
}

INSTANTIATE_TEST_SUITE_P(Fields, CastlingFieldTest, ::testing::ValuesIn(CASTLING_CASES),
                         [](const ::testing::TestParamInfo<CastlingCase>& row) {
                           return std::string(row.param.name);
                         });

// Incomplete or unusable fields and how they read back.
struct ReadCase {
  const char* name;
  const char* fen;
  // The repaired FEN. It must itself be in final form, since the test reads it back and expects
  // the same key.
  const char* written;
  int rule50;
  // Half-moves since move 1 with White to move: twice the move number less one, plus one for
  // Black. Move 30 with Black to move gives 2 * 29 + 1 = 59. Move number 0 must not go negative
  // and reads as 0.
  int game_ply;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name << ": " << c.fen; }

// An en-passant square survives only if the side to move has a pawn that can take there and the
// pushed pawn is in place. After e4 from the start no black pawn stands on d4 or f4, so e3 is
// dropped; with a black pawn on d4 it stays. Side letters are case sensitive: a capital W is read
// as Black, which also makes the ply 1.
const ReadCase READ_CASES[] = {
    {"counters_read", "4k3/8/8/8/8/8/8/4K3 b - - 45 30", "4k3/8/8/8/8/8/8/4K3 b - - 45 30", 45, 59},
    {"no_counters", "4k3/8/8/8/8/8/8/4K3 w - -", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0},
    {"no_castling_or_ep_field", "4k3/8/8/8/8/8/8/4K3 b", "4k3/8/8/8/8/8/8/4K3 b - - 0 1", 0, 1},
    {"ep_nobody_can_take", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
     "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 0, 1},
    {"ep_kept_for_capturer", "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1",
     "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", 0, 1},
    {"ep_wrong_rank_ignored", "4k3/8/8/3pP3/8/8/8/4K3 w - e5 2 3",
     "4k3/8/8/3pP3/8/8/8/4K3 w - - 2 3", 2, 4},
    {"ep_without_pushed_pawn", "4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1",
     "4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", 0, 0},
    {"side_other_than_w_is_black", "4k3/8/8/8/8/8/8/4K3 W - - 0 1", "4k3/8/8/8/8/8/8/4K3 b - - 0 1",
     0, 1},
    {"move_number_zero", "4k3/8/8/8/8/8/8/4K3 w - - 0 0", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0},
};

class FenReadTest : public ::testing::TestWithParam<ReadCase> {};

// Reads the faulty text and its repaired form into two positions. Equal keys show that the repair
// reached the position's state and not just the text written from it.
TEST_P(FenReadTest, ReadsAsWritten) {
  const ReadCase& c = GetParam();
  Position pos, written;
  pos.set_from_fen(c.fen, false);
  EXPECT_EQ(pos.fen_text(), c.written);
  EXPECT_EQ(pos.rule50(), c.rule50);
  EXPECT_EQ(pos.game_ply, c.game_ply);
  // A dropped en-passant square leaves no trace in the key.
  written.set_from_fen(c.written, false);
  EXPECT_EQ(pos.key(), written.key());
  EXPECT_TRUE(pos.position_is_ok());
}

INSTANTIATE_TEST_SUITE_P(Fields, FenReadTest, ::testing::ValuesIn(READ_CASES),
                         [](const ::testing::TestParamInfo<ReadCase>& row) {
                           return std::string(row.param.name);
                         });

// The two positions differ in the en-passant square alone, so the rest of both keys cancels in the
// XOR and only the number for e3 remains. A dropped square would leave 0.
TEST(Fen, EnPassantSquareIsPartOfTheKey) {
  Position with_ep, without_ep;
  with_ep.set_from_fen("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", false);
  without_ep.set_from_fen("4k3/8/8/8/3pP3/8/8/4K3 b - - 0 1", false);
  EXPECT_EQ(with_ep.key() ^ without_ep.key(), ZobristEp[SQ_E3]);
}

// The second position has the same pieces on shuffled back ranks and no castling rights. The third
// moves only the black king to e6. The material key must ignore all of this, while the position
// key must not.
TEST(Fen, MaterialKeyDependsOnlyOnPieceCounts) {
  Position start, shuffled, king_moved;
  start.set_from_fen(START_FEN, false);
  shuffled.set_from_fen("rbnqknbr/pppppppp/8/8/8/8/PPPPPPPP/NRBKQBRN w - - 0 1", false);
  king_moved.set_from_fen("rnbq1bnr/pppppppp/4k3/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", false);
  EXPECT_EQ(start.material_key(), shuffled.material_key());
  EXPECT_EQ(start.material_key(), king_moved.material_key());
  EXPECT_NE(start.key(), shuffled.key());
}

// Flipping turns the board over by ranks and swaps the colours: the white pawn on e4 becomes a
// black one on e5, the rights Kq become kQ, and e3 becomes e6. The expected result is read from
// its own FEN, so flip is not checked against itself, and a second flip must restore the first
// key.
TEST(Fen, FlipMirrorsColoursRightsAndEnPassant) {
  Position pos, mirrored;
  pos.set_from_fen("r3k2r/8/8/8/3pP3/8/8/R3K2R b Kq e3 0 1", false);
  mirrored.set_from_fen("r3k2r/8/8/3Pp3/8/8/8/R3K2R w Qk e6 0 1", false);
  const Key key = pos.key();
  pos.flip();
  EXPECT_EQ(pos.side(), WHITE);
  EXPECT_EQ(pos.key(), mirrored.key());
  EXPECT_EQ(pos.castling_rights(), mirrored.castling_rights());
  EXPECT_EQ(pos.ep_square(), SQ_E6);
  EXPECT_TRUE(pos.position_is_ok());
  pos.flip();
  EXPECT_EQ(pos.key(), key);
}

// check_fen refuses each kind of unusable set-up and nothing else.
struct CheckCase {
  const char* name;
  const char* fen;
  // FEN_OK marks a text that must be accepted. A text with several faults has one expected answer,
  // so the rows also fix the order of the checks.
  FenProblem problem;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name << ": " << c.fen; }

// Each piece beyond the normal set must be paid for by a missing pawn. Three queens with seven
// pawns need two promotions with one pawn gone, so they are refused; two queens with five pawns
// need one of three. Nine queens beside a full set use up all eight pawns, and a tenth is too
// many. King count is tested before the piece totals, so 64 queens report the kings. Check against
// the side not to move comes after the totals, as the row with both sides at the limit shows.
const CheckCase CHECK_CASES[] = {
    {"start", START_FEN, FEN_OK},
    {"no_counters", "4k3/8/8/8/8/8/8/4K3 w", FEN_OK},
    {"side_to_move_in_check", "4k3/8/8/8/8/8/8/R3K2r w - - 0 1", FEN_OK},
    {"empty_text", "", FEN_BAD_PLACEMENT},
    {"seven_ranks", "4k3/8/8/8/8/8/4K3 w - - 0 1", FEN_BAD_PLACEMENT},
    {"nine_ranks", "4k3/8/8/8/8/8/8/8/4K3 w - - 0 1", FEN_BAD_PLACEMENT},
    {"short_rank", "4k3/7/8/8/8/8/8/4K3 w - - 0 1", FEN_BAD_PLACEMENT},
    {"long_rank", "4k3/8/8/8/8/8/8/4K3pp w - - 0 1", FEN_BAD_PLACEMENT},
    {"digit_nine", "4k3/9/8/8/8/8/8/4K3 w - - 0 1", FEN_BAD_PLACEMENT},
    {"foreign_letter", "4k3/8/8/8/3X4/8/8/4K3 w - - 0 1", FEN_BAD_PLACEMENT},
    {"no_side_field", "4k3/8/8/8/8/8/8/4K3", FEN_NO_SIDE},
    {"no_side_field_trailing_blank", "4k3/8/8/8/8/8/8/4K3  ", FEN_NO_SIDE},
    {"no_white_king", "4k3/8/8/8/8/8/8/8 w - - 0 1", FEN_KING_COUNT},
    {"two_black_kings", "3kk3/8/8/8/8/8/8/4K3 w - - 0 1", FEN_KING_COUNT},
    {"pawn_on_first_rank", "4k3/8/8/8/8/8/8/P3K3 w - - 0 1", FEN_PAWN_ON_EDGE},
    {"pawn_on_last_rank", "p3k3/8/8/8/8/8/8/4K3 w - - 0 1", FEN_PAWN_ON_EDGE},
    {"nine_pawns", "4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", FEN_TOO_MANY},
    {"seventeen_pieces", "4k3/8/8/8/8/NNN5/PPPPPPPP/RNBQKBNR w - - 0 1", FEN_TOO_MANY},
    {"more_promotions_than_missing_pawns", "4k3/8/8/8/8/PP6/QQQPPPPP/4K3 w - - 0 1", FEN_TOO_MANY},
    {"promotions_within_missing_pawns", "4k3/8/8/8/8/8/QQ1PPPPP/4K3 w - - 0 1", FEN_OK},
    {"side_not_to_move_in_check", "4k3/8/8/8/8/8/8/R3K2r b - - 0 1", FEN_OPPONENT_IN_CHECK},
    // Piece-count extremes: refused on the text, before any score is summed (fuzzing found
    // the 64 queens overflowing the piece-square sum).
    {"board_full_of_queens",
     "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ w", FEN_KING_COUNT},
    {"board_full_of_black_knights",
     "nnnnnnnn/nnnnnnnn/nnnnnnnn/nnnnnnnn/nnnnnnnn/nnnnnnnn/nnnnnnnn/nnnnnnnn b - - 0 1",
     FEN_KING_COUNT},
    {"board_full_of_kings",
     "KKKKKKKK/KKKKKKKK/KKKKKKKK/KKKKKKKK/kkkkkkkk/kkkkkkkk/kkkkkkkk/kkkkkkkk w - - 0 1",
     FEN_KING_COUNT},
    {"sixty_four_pieces_two_kings",
     "qqqqqqqk/qqqqqqqq/qqqqqqqq/qqqqqqqq/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQK w - - 0 1",
     FEN_TOO_MANY},
    {"seventeen_knights", "4k3/8/8/8/8/1NNNNNNN/NNNNNNNN/NN2K3 w - - 0 1", FEN_TOO_MANY},
    {"sixteen_pawns_one_side", "4k3/8/PPPPPPPP/8/8/PPPPPPPP/8/4K3 w - - 0 1", FEN_TOO_MANY},
    {"ten_queens", "7k/8/8/8/8/8/QQQQQQQQ/QQRBBNNK b - - 0 1", FEN_TOO_MANY},
    {"nine_queens_and_a_full_set", "7k/8/8/8/8/8/QQQQQQQQ/QRRBBNNK b - - 0 1", FEN_OK},
    {"both_sides_at_the_limit", "qqqqqqqq/qrrbbnnk/8/8/8/8/QQQQQQQQ/QRRBBNNK w - - 0 1",
     FEN_OPPONENT_IN_CHECK},
};

class CheckFenTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckFenTest, NamesTheProblem) {
  EXPECT_EQ(check_fen(GetParam().fen), GetParam().problem)
      << text_of_fen_problem(check_fen(GetParam().fen));
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckFenTest, ::testing::ValuesIn(CHECK_CASES),
                         [](const ::testing::TestParamInfo<CheckCase>& row) {
                           return std::string(row.param.name);
                         });

// Fuzzing: random and mutated texts. The reader must stay inside its arrays for any text
// (the sanitizer build checks that); a text check_fen accepts must give a sound position
// whose moves can all be made and taken back, and which writes back to a fixed point.
constexpr int FUZZ_ROUNDS = 6000;
// Characters that occur in FEN fields, so that edits often give almost valid text. Picks use
// sizeof less one to leave out the terminating zero.
constexpr const char FUZZ_ALPHABET[] = "pnbrqkPNBRQK12345678/ wb-KQkqABCDEFGHabcdefgh0123456789";

// Applies one to three edits, each at a fresh place and with a fresh character. Later edits work
// on the result of earlier ones, so the length may change in between.
std::string mutate(const std::string& seed, RandomGenerator& rng) {
  std::string text = seed;
  const int edits = 1 + static_cast<int>(rng.next_random() % 3);
  // Half of the texts keep their placement and have only the later fields edited.
  const size_t first = rng.next_random() % 2 ? 0 : text.find(' ');
  for (int e = 0; e < edits; ++e) {
    // With no blank in the text, or after a cut has shortened it past first, at becomes the end of
    // the text. The test also keeps the modulus from being zero.
    const size_t at =
        first >= text.size() ? text.size() : first + rng.next_random() % (text.size() - first);
    const char c = FUZZ_ALPHABET[rng.next_random() % (sizeof(FUZZ_ALPHABET) - 1)];
    switch (rng.next_random() % 5) {
      case 0:
        // at may equal the size, where there is no character to replace.
        if (at < text.size()) text[at] = c;
        break;
      case 1:
        text.insert(text.begin() + at, c);
        break;
      case 2:
        // Erasing at the very end removes nothing, which is allowed.
        if (!text.empty()) text.erase(at, 1);
        break;
      case 3:
        // Cuts the text off at this point, which may drop whole fields and can leave it empty.
        text.resize(at);
        break;
      default:
        // Repeats up to 11 of the characters that follow, for example a rank separator or a whole
        // field. At the end of the text the piece is empty.
        text.insert(at, text.substr(at, rng.next_random() % 12));
        break;
    }
  }
  return text;
}

// Piece-count extremes: a board full of one piece, 64 random pieces, two kings in a crowd of
// one kind (up to 62 pieces, past the 16 a piece list holds), or each side with a king and
// the most material check_fen allows, sometimes one piece more. The text is a whole FEN or
// just the placement and the side, and is sometimes mutated further.
std::string extreme_text(RandomGenerator& rng) {
  static constexpr const char LETTERS[] = "PNBRQKpnbrqk";
  auto letter = [&rng] { return LETTERS[rng.next_random() % 12]; };
  // Draws squares until a free one turns up, so the caller must leave at least one that qualifies.
  // For pawns, indexes 8 to 55 leave out both edge ranks.
  auto empty_square = [&rng](const std::string& board, bool pawn) {
    for (;;) {
      const size_t s = rng.next_random() % 64;
      if (board[s] == '.' && (!pawn || (s >= 8 && s < 56))) return s;
    }
  };
  std::string board(64, '.');
  switch (rng.next_random() % 4) {
    case 0:
      board.assign(64, letter());
      break;
    case 1:
      for (char& c : board) c = letter();
      break;
    case 2: {
      board[empty_square(board, false)] = 'K';
      board[empty_square(board, false)] = 'k';
      const char crowd = letter();
      // At most 62 pieces join the two kings, which fills the 64 squares exactly, so the search
      // for a free square still ends. The crowd may itself be kings.
      for (int n = static_cast<int>(rng.next_random() % 63); n > 0; --n)
        board[empty_square(board, false)] = crowd;
      break;
    }
    default:
      // Each set has eight pieces, the king included. Pawns and promoted pieces are added on top,
      // at most ten more per side, so both sides together leave plenty of free squares.
      for (const std::string set : {"KQRRBBNN", "kqrrbbnn"}) {
        const bool white = set[0] == 'K';
        for (char c : set) board[empty_square(board, false)] = c;
        // Zero to nine, so one draw in ten goes past the legal eight.
        const int pawns = static_cast<int>(rng.next_random() % 10);
        for (int n = 0; n < pawns; ++n) board[empty_square(board, true)] = white ? 'P' : 'p';
        const char* promoted = white ? "NBRQ" : "nbrq";
        // Fills the missing pawns with promoted pieces, and half of the time adds one too many.
        // Five pawns give three or four extra pieces, so the side ends with 16, which is allowed,
        // or 17, which is not. With eight or nine pawns the first part is 0 and not negative.
        const int extra = (pawns < 8 ? 8 - pawns : 0) + static_cast<int>(rng.next_random() % 2);
        for (int n = 0; n < extra; ++n)
          board[empty_square(board, false)] = promoted[rng.next_random() % 4];
      }
      break;
  }
  std::string text = board_fen(board, rng.next_random() % 2);
  // Keeps the placement, the blank after it and the single side letter, which check_fen accepts as
  // enough.
  if (rng.next_random() % 2) text.resize(text.find(' ') + 2);
  return rng.next_random() % 4 ? text : mutate(text, rng);
}

std::string random_text(RandomGenerator& rng) {
  // Length 0 to 99, so empty text is among the inputs.
  std::string text(rng.next_random() % 100, ' ');
  // Chosen once per text: half of them draw from all 256 byte values, zero bytes included, the
  // others from the FEN alphabet.
  const bool any_byte = rng.next_random() % 2;
  for (char& c : text)
    c = any_byte ? static_cast<char>(rng.next_random() % 256)
                 : FUZZ_ALPHABET[rng.next_random() % (sizeof(FUZZ_ALPHABET) - 1)];
  return text;
}

// Reads and prints the text before check_fen is asked, so refused texts exercise the reader too.
// Accepted ones are counted in usable and go through the deeper checks.
void exercise(const std::string& text, bool chess960, int& usable) {
  Position pos;
  pos.set_from_fen(text, chess960);
  const std::string written = pos.fen_text();
  EXPECT_FALSE(pos.print_board().empty());
  if (check_fen(text) != FEN_OK) return;
  ++usable;
  ASSERT_TRUE(pos.position_is_ok()) << text;
  Position again;
  // Reads the written form back. The first text may lack fields or hold unusable ones, so the
  // comparison is with written and not with text.
  again.set_from_fen(written, chess960);
  ASSERT_EQ(again.fen_text(), written) << text;
  ASSERT_EQ(again.key(), pos.key()) << text;
  // The list is made once, before the first move. It stays valid through the loop because each
  // move is taken back before the next one is tried.
  for (const ScoredMove& sm : LegalMoves(pos)) {
    // Must stay alive until unmake_move, so it is declared in the same loop body as both calls.
    PositionState st;
    pos.make_move(sm.move, st);
    ASSERT_TRUE(pos.position_is_ok()) << text;
    // The replies are not looked at; building the list runs the generator on the position after
    // the move.
    LegalMoves replies(pos);
    pos.unmake_move(sm.move);
  }
  // Shows that the whole run of making and taking back moves left nothing behind, counters
  // included.
  ASSERT_EQ(pos.fen_text(), written);
}

TEST(FenFuzz, AnyTextIsReadSafely) {
  std::vector<std::string> seeds(std::begin(STANDARD_POSITIONS), std::end(STANDARD_POSITIONS));
  seeds.insert(seeds.end(), std::begin(CHESS960_POSITIONS), std::end(CHESS960_POSITIONS));
  RandomGenerator rng;
  // Counts the texts check_fen accepted. More than 1200 of the 6000 rounds must be usable, or the
  // test fails for having checked too little.
  int usable = 0;
  for (int round = 0; round < FUZZ_ROUNDS; ++round) {
    // Of every eight rounds, two use random text, one an extreme board and five a mutated seed.
    // Random and extreme texts fall on even rounds and are therefore read in standard mode; odd
    // rounds use mutated seeds in Chess960 mode.
    const std::string text = round % 4 == 0   ? random_text(rng)
                             : round % 8 == 2 ? extreme_text(rng)
                                              : mutate(seeds[round % seeds.size()], rng);
    exercise(text, round % 2 == 1, usable);
    // A failed assertion inside exercise leaves only that function, so the loop has to stop itself
    // here.
    if (HasFatalFailure()) return;
  }
  // Most mutations keep the text usable, so the deep checks above really ran.
  EXPECT_GT(usable, FUZZ_ROUNDS / 5);
}

}  // namespace
