// Move notation: UCI coordinate text in and out, and standard algebraic notation (SAN) for
// the search log.
#include "movegen/notation.h"

#include "movegen/movegen.h"
#include "position/position.h"

namespace {

constexpr char PROMOTION_LETTERS[] = "  nbrq";   // lower case, by piece type
constexpr char SAN_PIECE_LETTERS[] = " PNBRQK";  // upper case, by piece type
constexpr int CASTLING_KING_STEP = 2;            // files the king moves in standard chess

// Writes the file letter, square name or rank digit that tells m apart from the other pieces
// of its type that could legally reach the same square.
void append_disambiguation(const Position& pos, Move m, std::string& text) {
  const Square from = from_square(m), to = to_square(m);
  const Piece piece = pos.piece_on(from);
  Bitboard others = pos.attackers(to) & pos.color_occupancy[color_of(piece)] &
                    pos.type_occupancy[type_of(piece)] & SquareClearMask[from];
  if (!others) return;

  const Bitboard pinned = pos.pinned_set();
  bool ambiguous = false, same_file = false, same_rank = false;
  while (others) {
    const Square s = take_lowest(others);
    if (!pos.is_legal(encode_move(s, to), pinned)) continue;
    ambiguous = true;
    same_file |= file_of(s) == file_of(from);
    same_rank |= rank_of(s) == rank_of(from);
  }
  if (!ambiguous) return;
  if (!same_file)
    text += static_cast<char>('a' + file_of(from));
  else if (same_rank)
    text += square_name(from);
  else
    text += static_cast<char>('1' + rank_of(from));
}

// "+" when m checks, "#" when it mates, nothing otherwise.
void append_check_suffix(Position& pos, Move m, std::string& text) {
  const CheckContext ctx = pos.make_check_context();
  if (!pos.gives_check(m, ctx)) return;
  PositionState st;
  pos.make_move(m, st, ctx, true);
  const bool mate = LegalMoves(pos).size() == 0;
  pos.unmake_move(m);
  text += mate ? '#' : '+';
}

}  // namespace

std::string uci_move_text(Move m, bool chess960) {
  if (m == NO_MOVE) return "(none)";
  if (m == NULL_MOVE) return "0000";

  const Square from = from_square(m);
  Square to = to_square(m);
  // A castling move is coded as the king taking its own rook; standard chess writes the
  // king's two-square step instead, towards the rook's side. A king too near the edge for
  // that step (a Chess960 set-up played without Chess960 mode) keeps the king-takes-rook text.
  if (kind_of(m) == CASTLING && !chess960) {
    const Square step = to > from ? from + CASTLING_KING_STEP : from - CASTLING_KING_STEP;
    if (is_square(step) && rank_of(step) == rank_of(from)) to = step;
  }

  std::string text = square_name(from) + square_name(to);
  if (kind_of(m) == PROMOTION) text += PROMOTION_LETTERS[promotion_type(m)];
  return text;
}

Move parse_uci_move(const Position& pos, const std::string& text) {
  for (const ScoredMove& sm : LegalMoves(pos))
    if (uci_move_text(sm.move, pos.is_chess960()) == text) return sm.move;
  return NO_MOVE;
}

std::string san_move_text(Position& pos, Move m) {
  if (m == NO_MOVE) return "(none)";
  if (m == NULL_MOVE) return "(null)";

  std::string text;
  const Square from = from_square(m), to = to_square(m);
  if (kind_of(m) == CASTLING) {
    text = to > from ? "O-O" : "O-O-O";
  } else {
    const PieceType pt = type_of(pos.piece_on(from));
    if (pt != PAWN) {
      text += SAN_PIECE_LETTERS[pt];
      append_disambiguation(pos, m, text);
    }
    if (pos.is_capture(m)) {
      if (pt == PAWN) text += static_cast<char>('a' + file_of(from));
      text += 'x';
    }
    text += square_name(to);
    if (kind_of(m) == PROMOTION) {
      text += '=';
      text += SAN_PIECE_LETTERS[promotion_type(m)];
    }
  }
  append_check_suffix(pos, m, text);
  return text;
}
