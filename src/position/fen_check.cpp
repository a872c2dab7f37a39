// FEN screening: refuses set-ups that the engine cannot use safely (no king, a king in
// check that cannot be captured by rule, pawns on the edge ranks, impossible piece counts).
#include "position/position.h"

namespace {

constexpr int MAX_PIECES_PER_SIDE = 16;
constexpr int MAX_PAWNS_PER_SIDE = 8;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The placement field must name exactly eight ranks of exactly eight squares each; the
// pieces it names are counted by colour and type into counts (zeroed by the caller).
bool placement_is_whole(const std::string& fen, size_t& i, int (&counts)[2][8]) {
  static const std::string letters = "PNBRQKpnbrqk";
  while (i < fen.size() && is_blank(fen[i])) ++i;
  int rank_count = 1, squares = 0;
  for (; i < fen.size() && !is_blank(fen[i]); ++i) {
    const char c = fen[i];
    const size_t letter = letters.find(c);
    if (c == '/') {
      if (squares != 8) return false;
      ++rank_count;
      squares = 0;
    } else if (c >= '1' && c <= '8') {
      squares += c - '0';
    } else if (letter != std::string::npos) {
      counts[letter / 6][PAWN + letter % 6] += 1;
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
int promoted_pieces(const int (&count)[8]) {
  auto beyond = [](int n, int start) { return n > start ? n - start : 0; };
  return beyond(count[KNIGHT], 2) + beyond(count[BISHOP], 2) + beyond(count[ROOK], 2) +
         beyond(count[QUEEN], 1);
}

}  // namespace

FenProblem check_fen(const std::string& fen) {
  size_t i = 0;
  int counts[2][8] = {};
  if (!placement_is_whole(fen, i, counts)) return FEN_BAD_PLACEMENT;
  while (i < fen.size() && is_blank(fen[i])) ++i;
  if (i >= fen.size()) return FEN_NO_SIDE;

  // The piece counts are screened on the text, before a Position is set up: its keys and
  // scores are only meant for playable material (64 queens would overflow the score).
  for (Color c = WHITE; c <= BLACK; ++c) {
    const int* n = counts[c];
    if (n[KING] != 1) return FEN_KING_COUNT;
    const int total = n[PAWN] + n[KNIGHT] + n[BISHOP] + n[ROOK] + n[QUEEN] + n[KING];
    if (total > MAX_PIECES_PER_SIDE || n[PAWN] > MAX_PAWNS_PER_SIDE ||
        promoted_pieces(counts[c]) > MAX_PAWNS_PER_SIDE - n[PAWN])
      return FEN_TOO_MANY;
  }

  Position pos;
  pos.set_from_fen(fen.substr(fen.find_first_not_of(" \t\r\n")), false);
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
