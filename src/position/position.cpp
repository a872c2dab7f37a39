// Position: the key and piece-square tables, set-up from FEN, FEN output, copying, colour
// mirroring, the board diagram and the from-scratch computations of keys and scores.
#include "position/position.h"

#include <cstring>
#include <sstream>

#include "core/random.h"

// Indexed by piece code and square. The material key uses the same table with a running count in
// place of the square.
Key Zobrist[16][64];
Key ZobristEp[64];
Key ZobristCastling[16];
Key ZobristSide;
Key ZobristExclusion;
// Scores are from White's side, with Black's entries negated, so that one plain sum over the board
// gives the balance.
Score PieceSquare[16][64];
// Indexed by piece code: White's letters at 1 to 6, Black's at 9 to 14. The last two characters
// stand for empty light and dark squares in the diagram.
const char PieceLetters[] = " PNBRQK  pnbrqk  .";

namespace {

constexpr int EMPTY_LIGHT_LETTER = 16;
constexpr int EMPTY_DARK_LETTER = 17;
constexpr int MAX_PIECES_OF_A_KIND = 16;
constexpr int MAX_COUNTER = 1 << 20;

#define S(mg, eg) pack_score(mg, eg)
// Positional bonus by piece type, files a to d; files e to h mirror them.
// clang-format off
const Score PieceSquareBase[7][8][4] = {
  {},
  { // Pawn
    { S(  0,  0), S( 0,  0), S( 0,  0), S( 0,  0) },
    { S(-28, -8), S(-6, -8), S( 4, -8), S(14, -8) },
    { S(-28, -8), S(-6, -8), S( 9, -8), S(36, -8) },
    { S(-28, -8), S(-6, -8), S(17, -8), S(58, -8) },
    { S(-28, -8), S(-6, -8), S(17, -8), S(36, -8) },
    { S(-28, -8), S(-6, -8), S( 9, -8), S(14, -8) },
    { S(-28, -8), S(-6, -8), S( 4, -8), S(14, -8) },
    { S(  0,  0), S( 0,  0), S( 0,  0), S( 0,  0) } },
  { // Knight
    { S(-135,-104), S(-107,-79), S(-80,-55), S(-67,-42) },
    { S( -93, -79), S( -67,-55), S(-39,-30), S(-25,-17) },
    { S( -53, -55), S( -25,-30), S(  1, -6), S( 13,  5) },
    { S( -25, -42), S(   1,-17), S( 27,  5), S( 41, 18) },
    { S( -11, -42), S(  13,-17), S( 41,  5), S( 55, 18) },
    { S( -11, -55), S(  13,-30), S( 41, -6), S( 55,  5) },
    { S( -53, -79), S( -25,-55), S(  1,-30), S( 13,-17) },
    { S(-193,-104), S( -67,-79), S(-39,-55), S(-25,-42) } },
  { // Bishop
    { S(-40,-59), S(-40,-42), S(-35,-35), S(-30,-26) },
    { S(-17,-42), S(  0,-26), S( -4,-18), S(  0,-11) },
    { S(-13,-35), S( -4,-18), S(  8,-11), S(  4, -4) },
    { S( -8,-26), S(  0,-11), S(  4, -4), S( 17,  4) },
    { S( -8,-26), S(  0,-11), S(  4, -4), S( 17,  4) },
    { S(-13,-35), S( -4,-18), S(  8,-11), S(  4, -4) },
    { S(-17,-42), S(  0,-26), S( -4,-18), S(  0,-11) },
    { S(-17,-59), S(-17,-42), S(-13,-35), S( -8,-26) } },
  { // Rook
    { S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3) },
    { S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3) },
    { S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3) },
    { S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3) },
    { S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3) },
    { S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3) },
    { S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3) },
    { S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3) } },
  { // Queen
    { S(8,-80), S(8,-54), S(8,-42), S(8,-30) },
    { S(8,-54), S(8,-30), S(8,-18), S(8, -6) },
    { S(8,-42), S(8,-18), S(8, -6), S(8,  6) },
    { S(8,-30), S(8, -6), S(8,  6), S(8, 18) },
    { S(8,-30), S(8, -6), S(8,  6), S(8, 18) },
    { S(8,-42), S(8,-18), S(8, -6), S(8,  6) },
    { S(8,-54), S(8,-30), S(8,-18), S(8, -6) },
    { S(8,-80), S(8,-54), S(8,-42), S(8,-30) } },
  { // King
    { S(287, 18), S(311, 77), S(262,105), S(214,135) },
    { S(262, 77), S(287,135), S(238,165), S(190,193) },
    { S(214,105), S(238,165), S(190,193), S(142,222) },
    { S(190,135), S(214,193), S(167,222), S(119,251) },
    { S(167,135), S(190,193), S(142,222), S( 94,251) },
    { S(142,105), S(167,165), S(119,193), S( 69,222) },
    { S(119, 77), S(142,135), S( 94,165), S( 46,193) },
    { S( 94, 18), S(119, 77), S( 69,105), S( 21,135) } },
};
// clang-format on
#undef S

Score piece_square_bonus(PieceType pt, Square s) {
  const File f = file_of(s);
  // Rows run from rank 1 to rank 8 as White sees them. The h-file (7) folds to column 0 and the
  // e-file (4) to column 3.
  return PieceSquareBase[pt][rank_of(s)][f < FILE_E ? f : FILE_H - f];
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Piece code of a FEN letter, or NO_PIECE for any other character.
Piece piece_of_letter(char c) {
  // The loop also passes codes 7 and 8, which are no pieces; the type test keeps their blank
  // letters from matching.
  for (Piece p = W_PAWN; p <= B_KING; ++p)
    if (type_of(p) >= PAWN && type_of(p) <= KING && PieceLetters[p] == c) return p;
  return NO_PIECE;
}

// Reads a non-negative decimal counter; a missing or over-long number gives the fallback.
int read_counter(const std::string& text, size_t& i, int fallback) {
  while (i < text.size() && is_space(text[i])) ++i;
  // The index stays on the character that is not a digit, so a following read stops at the same
  // place and gives its own fallback too.
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return fallback;
  long long v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Growth stops at the limit, so v cannot overflow, yet the remaining digits are still consumed
    // and the next counter starts after them. 1048575 is returned as read; 1048576 gives the
    // fallback.
    if (v < MAX_COUNTER) v = v * 10 + (text[i] - '0');
    ++i;
  }
  return v < MAX_COUNTER ? static_cast<int>(v) : fallback;
}

}  // namespace

// Has to run before a position is set up, since keys and scores are read from these tables. The
// order of the draws decides which number each entry gets, so reordering the loops changes the
// keys.
void init_position_tables() {
  RandomGenerator rng;
  for (Color c = WHITE; c <= BLACK; ++c)
    for (PieceType pt = PAWN; pt <= KING; ++pt)
      for (Square s = 0; s < 64; ++s) Zobrist[make_piece(c, pt)][s] = rng.next_random();
  for (Square s = 0; s < 64; ++s) ZobristEp[s] = rng.next_random();
  for (int r = 0; r < 16; ++r) ZobristCastling[r] = rng.next_random();
  ZobristSide = rng.next_random();
  ZobristExclusion = rng.next_random();

  for (PieceType pt = PAWN; pt <= KING; ++pt) {
    // Material value is folded into each square entry, so a single table lookup accounts for both
    // material and placement.
    const Score base = pack_score(MgPieceValue[pt], EgPieceValue[pt]);
    for (Square s = 0; s < 64; ++s) {
      PieceSquare[pt][s] = base + piece_square_bonus(pt, s);
      // Adding 8 gives the black piece and s ^ 56 mirrors the rank: the entry for a white pawn on
      // e2 (12) is negated for a black pawn on e7 (52).
      PieceSquare[pt + 8][s ^ 56] = -(base + piece_square_bonus(pt, s));
    }
  }
}

// King and rook share a rank, so comparing square numbers compares files. The destinations do not
// depend on the start squares: a king on b1 with a rook on a1 still goes to c1, and the rook to
// d1.
void castling_destinations(Color us, Square kfrom, Square rfrom, Square& kto, Square& rto) {
  const bool king_side = kfrom < rfrom;
  kto = relative_square(us, king_side ? SQ_G1 : SQ_C1);
  rto = relative_square(us, king_side ? SQ_F1 : SQ_D1);
}

void Position::clear_all() {
  std::memset(castling_rook, 0, sizeof(castling_rook));
  std::memset(castling_path, 0, sizeof(castling_path));
  game_ply = 0;
  thread_index = 0;
  chess960 = false;
  clear();
}

// Leaves game_ply, chess960, thread_index, castling_rook and castling_path as they are; clear_all
// resets those as well. Old castling entries do no harm to readers that first ask whether the
// right is held, as fen_text does.
void Position::clear() {
  state = &root_state;
  std::memset(&root_state, 0, sizeof(root_state));
  // Zero is a valid square number, so the zeroed record needs this to say that there is no
  // en-passant square.
  root_state.ep_square = NO_SQUARE;
  std::memset(color_occupancy, 0, sizeof(color_occupancy));
  std::memset(type_occupancy, 0, sizeof(type_occupancy));
  occupied = 0;
  std::memset(piece_count, 0, sizeof(piece_count));
  std::memset(list_index, 0, sizeof(list_index));
  // Unused list slots must hold NO_SQUARE; position_is_ok checks this beyond each piece count.
  for (auto& list : piece_squares)
    for (Square& s : list) s = NO_SQUARE;
  for (Square s = 0; s < 64; ++s) {
    board[s] = NO_PIECE;
    // A full mask means that a move touching the square costs no right. add_castling_right later
    // takes bits away on king and rook squares.
    castling_mask[s] = ALL_CASTLING_RIGHTS;
  }
  side_to_move = WHITE;
  nodes = 0;
}

// Expects an empty square and a free slot in the piece's list; it checks neither. Keys and scores
// are untouched, so compute_state_from_scratch has to follow once all pieces stand.
void Position::place_piece(Piece p, Square s) {
  board[s] = p;
  list_index[s] = piece_count[p];
  piece_squares[p][piece_count[p]] = s;
  piece_count[p] += 1;
  type_occupancy[type_of(p)] |= SquareMask[s];
  color_occupancy[color_of(p)] |= SquareMask[s];
  occupied |= SquareMask[s];
}

// Grants the castling right of colour c with the rook on rook_square, when the position can
// use it: the king on its first rank and an own rook on rook_square, each right only once.
void Position::add_castling_right(Color c, Square rook_square) {
  // The count comes first because king_square needs exactly one king to give a meaningful answer.
  if (count(c, KING) != 1 || !is_square(rook_square)) return;
  const Square k = king_square(c);
  const Rank back = relative_rank(c, RANK_1);
  if (rank_of(k) != back || rank_of(rook_square) != back) return;
  if (board[rook_square] != make_piece(c, ROOK)) return;
  const CastlingRight r = rook_square < k ? queenside_right(c) : kingside_right(c);
  // Besides avoiding duplicates, this protects the XORs below: granting a right twice with the
  // same rook would switch its mask bits back on.
  if (state->castling & r) return;
  state->castling |= r;
  // The king's square loses the bits of both rights if both are granted, a rook's square only its
  // own. make_move ANDs these masks into the rights, so a king move drops both and a rook move or
  // capture drops one.
  castling_mask[k] ^= r;
  castling_mask[rook_square] ^= r;
  castling_rook[r] = rook_square;
  Square kto, rto;
  castling_destinations(c, k, rook_square, kto, rto);
  // The squares both pieces travel over, without their own start squares. For a king on e1 and a
  // rook on a1 this gives b1, c1 and d1.
  castling_path[r] =
      (rank_span(k, kto) | rank_span(rook_square, rto)) & ~SquareMask[k] & ~SquareMask[rook_square];
}

// Takes any text and reports no error: unusable parts are skipped or replaced by defaults. The
// fields are read in an order that matters, since castling and en passant are checked against the
// pieces placed before them, and the keys are computed last.
void Position::set_from_fen(const std::string& fen, bool is_chess960) {
  clear();
  size_t i = 0;
  const size_t n = fen.size();

  // 1. Placement from a8 downward; squares outside the board are never written.
  Square sq = SQ_A8;
  for (; i < n && !is_space(fen[i]); ++i) {
    const char c = fen[i];
    if (c >= '1' && c <= '8') {
      sq += c - '0';
    } else if (c == '/') {
      // After a full rank sq is one past its h-file square. Behind rank 8 it is 64, and 64 - 16 =
      // 48 is a7.
      sq = (sq & ~7) - 16;
    } else {
      const Piece p = piece_of_letter(c);
      // An unknown character takes up no square, whereas a known piece that cannot be placed still
      // advances sq.
      if (p == NO_PIECE) continue;
      if (sq >= SQ_A1 && sq <= SQ_H8 && board[sq] == NO_PIECE &&
          piece_count[p] < MAX_PIECES_OF_A_KIND)
        place_piece(p, sq);
      ++sq;
    }
  }

  // 2. Side to move: 'w' is White, anything else Black; the separator is consumed.
  if (i < n) ++i;
  side_to_move = (i < n && fen[i] == 'w') ? WHITE : BLACK;
  if (i < n) ++i;
  if (i < n) ++i;

  // 3. Castling: KQkq, the outermost own rook on that side; A..H names the rook's file.
  for (; i < n && !is_space(fen[i]); ++i) {
    const char c = fen[i];
    const Color col = (c >= 'a' && c <= 'z') ? BLACK : WHITE;
    const char up = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    // Without exactly one king there is no square to compare rooks with, so the letter is ignored.
    // A dash passes through here and matches none of the branches.
    if (count(col, KING) != 1) continue;
    const Square k = king_square(col);
    const Rank back = relative_rank(col, RANK_1);
    const Piece rook = make_piece(col, ROOK);
    if (up == 'K') {
      // Walking from the edge towards the king finds the outermost rook first; if none is met
      // before the king, no right is granted.
      for (Square s = make_square(FILE_H, back); s > k && rank_of(s) == back; --s)
        if (board[s] == rook) {
          add_castling_right(col, s);
          break;
        }
    } else if (up == 'Q') {
      for (Square s = make_square(FILE_A, back); s < k && rank_of(s) == back; ++s)
        if (board[s] == rook) {
          add_castling_right(col, s);
          break;
        }
    } else if (up >= 'A' && up <= 'H') {
      // K and Q lie outside A to H, so the two notations cannot clash. add_castling_right rejects
      // a file without an own rook.
      add_castling_right(col, make_square(up - 'A', back));
    }
  }

  // 4. En passant: kept only when a pawn of the side to move can really capture there.
  if (i < n) ++i;
  if (i + 1 < n && fen[i] >= 'a' && fen[i] <= 'h' && (fen[i + 1] == '3' || fen[i + 1] == '6')) {
    const Square ep = make_square(fen[i] - 'a', fen[i + 1] - '1');
    const Color them = opponent(side_to_move);
    // With White to move and e6 given, the black pawn must stand on e5 and a white pawn on d5 or
    // f5. make_move applies the same pawn test to a double step, so a position reached by moves
    // and one read from text get equal keys.
    const Square pushed = ep + (side_to_move == WHITE ? -8 : 8);
    if (rank_of(ep) == relative_rank(side_to_move, RANK_6) && board[ep] == NO_PIECE &&
        board[pushed] == make_piece(them, PAWN) &&
        (LeaperAttacks[make_piece(them, PAWN)][ep] & pieces(side_to_move, PAWN)))
      state->ep_square = ep;
  }
  while (i < n && !is_space(fen[i])) ++i;

  // 5. Counters; a FEN that ends early reads as clock 0 and move 1.
  state->halfmove_clock = read_counter(fen, i, 0);
  const int move_number = read_counter(fen, i, 1);
  // Counts half-moves from 0: White's move 1 is 0, and Black's move 3 is 2 * 2 + 1 = 5. A move
  // number of 0 is treated like 1.
  game_ply = (move_number > 1 ? 2 * (move_number - 1) : 0) + (side_to_move == BLACK ? 1 : 0);

  chess960 = is_chess960;
  compute_state_from_scratch();
}

// Derives these fields from the board, the side to move, the castling rights and the en-passant
// square, so all of those must be final before the call.
void Position::compute_state_from_scratch() {
  state->key = full_key();
  state->pawn_key = full_pawn_key();
  state->material_key = full_material_key();
  state->psq_score = full_psq_score();
  state->non_pawn_material[WHITE] = full_non_pawn_material(WHITE);
  state->non_pawn_material[BLACK] = full_non_pawn_material(BLACK);
  // Text may describe a board without a king, or with several; checkers is then left empty instead
  // of being looked up from a meaningless square.
  state->checkers = count(side_to_move, KING) == 1 ? attackers(king_square(side_to_move)) &
                                                         color_pieces(opponent(side_to_move))
                                                   : 0;
}

std::string Position::fen_text() const {
  std::string fen;
  for (Rank r = RANK_8; r >= RANK_1; --r) {
    int empty = 0;
    for (File f = FILE_A; f <= FILE_H; ++f) {
      const Piece p = board[make_square(f, r)];
      if (p == NO_PIECE) {
        ++empty;
        continue;
      }
      // A run of empty squares is written only when a piece or the end of the rank closes it, so
      // no zero is ever printed.
      if (empty) fen += static_cast<char>('0' + empty);
      empty = 0;
      fen += PieceLetters[p];
    }
    if (empty) fen += static_cast<char>('0' + empty);
    if (r > RANK_1) fen += '/';
  }
  fen += side_to_move == WHITE ? " w " : " b ";

  const CastlingRight order[4] = {WHITE_KINGSIDE, WHITE_QUEENSIDE, BLACK_KINGSIDE, BLACK_QUEENSIDE};
  const char standard_letters[4] = {'K', 'Q', 'k', 'q'};
  bool any = false;
  for (int j = 0; j < 4; ++j) {
    if (!can_castle(order[j])) continue;
    any = true;
    // In Chess960 mode the letter names the rook's file, which set_from_fen reads back without
    // searching: a white rook on h1 gives H.
    if (chess960)
      fen += static_cast<char>((j < 2 ? 'A' : 'a') + file_of(castling_rook[order[j]]));
    else
      fen += standard_letters[j];
  }
  if (!any) fen += '-';

  fen += ep_square() == NO_SQUARE ? std::string(" - ") : " " + square_name(ep_square()) + " ";
  fen += std::to_string(rule50()) + " " +
         std::to_string((game_ply - (side_to_move == BLACK ? 1 : 0)) / 2 + 1);
  return fen;
}

void Position::copy_position(const Position& source, int thread) {
  std::memcpy(board, source.board, sizeof(board));
  std::memcpy(type_occupancy, source.type_occupancy, sizeof(type_occupancy));
  std::memcpy(color_occupancy, source.color_occupancy, sizeof(color_occupancy));
  occupied = source.occupied;
  std::memcpy(piece_count, source.piece_count, sizeof(piece_count));
  std::memcpy(piece_squares, source.piece_squares, sizeof(piece_squares));
  std::memcpy(list_index, source.list_index, sizeof(list_index));
  std::memcpy(castling_mask, source.castling_mask, sizeof(castling_mask));
  std::memcpy(castling_rook, source.castling_rook, sizeof(castling_rook));
  std::memcpy(castling_path, source.castling_path, sizeof(castling_path));
  game_ply = source.game_ply;
  side_to_move = source.side_to_move;
  chess960 = source.chess960;
  // Only the current record is copied. Its previous pointer comes along and still leads into the
  // source's chain, so those older records must outlive any walk back through them.
  root_state = *source.state;
  thread_index = thread;
  // Pointing at the own record keeps null moves made here, which edit the record in place, from
  // writing into the source.
  state = &root_state;
  nodes = 0;
}

void Position::flip() {
  Position copy;
  // clear() wipes this object, so the mirror image is built from a temporary copy.
  copy.copy_position(*this, thread_index);
  clear();

  // Flipping bit 3 of the code swaps the colour and s ^ 56 mirrors the rank: a white knight (2) on
  // b1 (1) becomes a black one (10) on b8 (57).
  for (Square s = 0; s < 64; ++s)
    if (copy.board[s] != NO_PIECE) place_piece(copy.board[s] ^ 8, s ^ 56);
  side_to_move = opponent(copy.side_to_move);

  const CastlingRight order[4] = {WHITE_KINGSIDE, WHITE_QUEENSIDE, BLACK_KINGSIDE, BLACK_QUEENSIDE};
  for (CastlingRight r : order)
    if (copy.can_castle(r)) {
      const Color owner = (r & (WHITE_KINGSIDE | WHITE_QUEENSIDE)) ? WHITE : BLACK;
      // Done after all pieces stand, because add_castling_right looks for the king and rook on the
      // board. It also rebuilds the masks and paths for the new colour.
      add_castling_right(opponent(owner), copy.castling_rook[r] ^ 56);
    }
  if (copy.ep_square() != NO_SQUARE) state->ep_square = copy.ep_square() ^ 56;
  compute_state_from_scratch();
}

std::string Position::print_board() const {
  const char* separator = "\n+---+---+---+---+---+---+---+---+\n";
  std::string text;
  for (Rank r = RANK_8; r >= RANK_1; --r) {
    text += separator;
    text += '|';
    for (File f = FILE_A; f <= FILE_H; ++f) {
      const Square s = make_square(f, r);
      const Piece p = board[s];
      const char frame = (p != NO_PIECE && color_of(p) == BLACK) ? '=' : ' ';
      // The parity of file plus rank decides the shade: a1 (0) is dark, b1 (1) and a2 (8) are
      // light.
      const bool dark = ((s ^ (s >> 3)) & 1) == 0;
      const char letter = p != NO_PIECE
                              ? PieceLetters[p]
                              : PieceLetters[dark ? EMPTY_DARK_LETTER : EMPTY_LIGHT_LETTER];
      text += frame;
      text += letter;
      text += frame;
      text += '|';
    }
  }
  text += separator;
  text += "Fen is: " + fen_text() + "\nKey is: " + std::to_string(key()) + "\n";
  return text;
}

Key Position::full_key() const {
  // The entry for the current rights is included even when none are left; make_move swaps it for
  // another entry and never just removes it.
  Key k = ZobristCastling[state->castling];
  for (Bitboard b = occupied; b;) {
    const Square s = take_lowest(b);
    k ^= Zobrist[board[s]][s];
  }
  if (ep_square() != NO_SQUARE) k ^= ZobristEp[ep_square()];
  if (side_to_move == BLACK) k ^= ZobristSide;
  return k;
}

// Kings are not part of this key, and a board without pawns gives 0.
Key Position::full_pawn_key() const {
  Key k = 0;
  for (Bitboard b = type_pieces(PAWN); b;) {
    const Square s = take_lowest(b);
    k ^= Zobrist[board[s]][s];
  }
  return k;
}

Key Position::full_material_key() const {
  Key k = 0;
  for (Color c = WHITE; c <= BLACK; ++c)
    for (PieceType pt = PAWN; pt <= QUEEN; ++pt) {
      const Piece p = make_piece(c, pt);
      // Two white knights contribute entries 0 and 1 of their row, wherever they stand. This is
      // why make_move, having removed a piece, XORs the entry at the already reduced count.
      for (int j = 0; j < piece_count[p]; ++j) k ^= Zobrist[p][j];
    }
  return k;
}

// Summed in 64 bits: set_from_fen takes any text, and a board of 64 pieces would overflow a
// packed 32-bit sum. For playable material the packed result is the same.
Score Position::full_psq_score() const {
  int64_t score = 0;
  for (Bitboard b = occupied; b;) {
    const Square s = take_lowest(b);
    score += PieceSquare[board[s]][s];
  }
  // Half the bonus goes to either side to move, so passing the turn shifts the score by the whole
  // TEMPO_SCORE, which is what make_move adds or subtracts.
  const Score tempo_half = divide_score(TEMPO_SCORE, 2);
  return static_cast<Score>(side_to_move == WHITE ? score + tempo_half : score - tempo_half);
}

// Positive for both colours, unlike the signed psq_score. Pawns and kings are left out.
Value Position::full_non_pawn_material(Color c) const {
  Value v = 0;
  for (PieceType pt = KNIGHT; pt <= QUEEN; ++pt) v += count(c, pt) * MgPieceValue[pt];
  return v;
}

// Compares redundant representations with one another and the incremental values with fresh ones.
// The castling rights and the en-passant square are taken as given, since full_key reads them from
// the same record.
bool Position::position_is_ok() const {
  if ((color_occupancy[WHITE] & color_occupancy[BLACK]) ||
      occupied != (color_occupancy[WHITE] | color_occupancy[BLACK]))
    return false;
  // Must precede the final comparison, which calls king_square.
  if (count(WHITE, KING) != 1 || count(BLACK, KING) != 1) return false;
  for (Square s = 0; s < 64; ++s) {
    const Piece p = board[s];
    if (p == NO_PIECE) {
      if (occupied & SquareMask[s]) return false;
      continue;
    }
    if (!(type_occupancy[type_of(p)] & color_occupancy[color_of(p)] & SquareMask[s])) return false;
    // list_index and piece_squares have to point at each other, otherwise a move would update the
    // wrong list slot.
    if (piece_squares[p][list_index[s]] != s) return false;
  }
  for (Piece p = W_PAWN; p <= B_KING; ++p) {
    if (type_of(p) < PAWN || type_of(p) > KING) continue;
    // Catches list entries with no piece behind them, which the walk over the squares cannot see.
    if (popcount(pieces(color_of(p), type_of(p))) != piece_count[p]) return false;
    for (int j = piece_count[p]; j < MAX_PIECES_OF_A_KIND; ++j)
      if (piece_squares[p][j] != NO_SQUARE) return false;
  }
  return state->key == full_key() && state->pawn_key == full_pawn_key() &&
         state->material_key == full_material_key() && state->psq_score == full_psq_score() &&
         state->non_pawn_material[WHITE] == full_non_pawn_material(WHITE) &&
         state->non_pawn_material[BLACK] == full_non_pawn_material(BLACK) &&
         state->checkers ==
             (attackers(king_square(side_to_move)) & color_pieces(opponent(side_to_move)));
}
