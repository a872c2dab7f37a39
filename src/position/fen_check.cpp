// FEN screening: refuses set-ups that the engine cannot use safely (no king, a king in
// check that cannot be captured by rule, pawns on the edge ranks, impossible piece counts).
#include "position/position.h"

namespace {

constexpr int MAX_PIECES_PER_SIDE = 16;
constexpr int MAX_PAWNS_PER_SIDE = 8;

// The placement field must name exactly eight ranks of exactly eight squares each.
bool placement_is_whole(const std::string& fen, size_t& i) {
  int rank_count = 1, squares = 0;
  for (; i < fen.size() && !is_space(fen[i]); ++i) {
    const char c = fen[i];
    if (c == '/') {
      if (squares != 8) return false;
      ++rank_count;
      squares = 0;
    } else if (c >= '1' && c <= '8') {
      squares += c - '0';
    } else if (std::string("PNBRQKpnbrqk").find(c) != std::string::npos) {
      squares += 1;
    } else {
      return false;
    }
    if (squares > 8 || rank_count > 8) return false;
  }
  return rank_count == 8 && squares == 8;
}

// Pieces beyond the starting set, each of which needs a pawn that has promoted. Keeping
// them within the missing pawns also keeps every move list well inside its 256 entries.
int promoted_pieces(const Position& pos, Color c) {
  auto beyond = [](int count, int start) { return count > start ? count - start : 0; };
  return beyond(pos.count(c, KNIGHT), 2) + beyond(pos.count(c, BISHOP), 2) +
         beyond(pos.count(c, ROOK), 2) + beyond(pos.count(c, QUEEN), 1);
}

}  // namespace

FenProblem check_fen(const std::string& fen) {
  size_t i = 0;
  while (i < fen.size() && is_space(fen[i])) ++i;
  const size_t placement = i;
  if (!placement_is_whole(fen, i)) return FEN_BAD_PLACEMENT;
  while (i < fen.size() && is_space(fen[i])) ++i;
  if (i >= fen.size()) return FEN_NO_SIDE;

  Position pos;
  pos.set_from_fen(fen.substr(placement), false);
  for (Color c = WHITE; c <= BLACK; ++c) {
    if (pos.count(c, KING) != 1) return FEN_KING_COUNT;
    if (popcount(pos.color_pieces(c)) > MAX_PIECES_PER_SIDE ||
        pos.count(c, PAWN) > MAX_PAWNS_PER_SIDE ||
        promoted_pieces(pos, c) > MAX_PAWNS_PER_SIDE - pos.count(c, PAWN))
      return FEN_TOO_MANY;
  }
  if (pos.type_pieces(PAWN) & (RankMask[RANK_1] | RankMask[RANK_8])) return FEN_PAWN_ON_EDGE;
  const Color them = opponent(pos.side());
  if (pos.attackers(pos.king_square(them)) & pos.color_pieces(pos.side()))
    return FEN_OPPONENT_IN_CHECK;
  return FEN_OK;
}

const char* text_of_fen_problem(FenProblem problem) {
  switch (problem) {
    case FEN_OK:
      return "the position is usable";
    case FEN_BAD_PLACEMENT:
      return "the piece placement does not describe 64 squares";
    case FEN_NO_SIDE:
      return "the side to move is missing";
    case FEN_KING_COUNT:
      return "each side needs exactly one king";
    case FEN_PAWN_ON_EDGE:
      return "a pawn stands on the first or last rank";
    case FEN_TOO_MANY:
      return "a side has more than 16 pieces, more than 8 pawns or more promoted pieces than "
             "missing pawns";
    case FEN_OPPONENT_IN_CHECK:
      return "the side not to move is in check";
  }
  return "the position is not usable";
}
