// Passed pawns and space: the passed-pawn bonus by rank, king distances and free path, the
// pawn race when one side has no pieces, and the safe central space behind the pawns.
#include <algorithm>
#include <cstdlib>

#include "eval/eval_context.h"
#include "eval/eval_weights.h"
#include "position/position.h"

namespace {

// Passed-pawn bonuses are multiples of rr = (r - 1)(r - 2), r the rank counted from 0.
constexpr int PASSED_MG_PER_RR = 20;
constexpr int PASSED_EG_PER_RANK = 10;
constexpr int ENEMY_KING_DISTANCE = 5;
constexpr int OWN_KING_DISTANCE = 2;
constexpr int FREE_DEFENDED_PATH = 17;
constexpr int FREE_PATH = 15;
constexpr int DEFENDED_PATH = 13;
constexpr int CONTESTED_PATH = 8;
constexpr int SUPPORT_BESIDE = 20;
constexpr int SUPPORT_BEHIND = 12;

// Race: no pawn can queen in 256 plies; the winner's bonus shrinks with its distance.
constexpr int NO_RACE = 256;
constexpr int RACE_MARGIN = 2;
constexpr int RACE_BONUS = 1280;
constexpr int RACE_BONUS_PER_MOVE = 32;

// Files c to f of ranks 2-4 for White, 5-7 for Black.
constexpr Bitboard SpaceMask[2] = {0x3C3C3C00ULL, 0x003C3C3CULL << 32};

// The end-game bonus of Us's passed pawn on s, r its relative rank from 0 and rr the rank
// factor (r - 1)(r - 2), which is 0 up to the third rank.
template <Color Us>
Value passed_pawn_eg(const Position& pos, const EvalContext& ctx, Square s, int r, int rr) {
  constexpr Color Them = opponent(Us);
  int eb = PASSED_EG_PER_RANK * (rr + r);

  // From the fourth rank on, the kings' distances to the square in front decide the race
  // for it, and a path that Them cannot contest lets the pawn run.
  if (rr) {
    Square b = s + pawn_push(Us);
    eb += ENEMY_KING_DISTANCE * rr * Distance[pos.king_square(Them)][b] -
          OWN_KING_DISTANCE * rr * Distance[pos.king_square(Us)][b];
    if (relative_rank(Us, rank_of(b)) != RANK_8)
      eb -= rr * Distance[pos.king_square(Us)][b + pawn_push(Us)];

    if (pos.is_empty(b)) {
      Bitboard path = ForwardFileMask[Us][s];
      Bitboard defended = path & ctx.attack_map[Us][0];
      // A rook or queen behind the pawn contests every square of its path through the pawn.
      Bitboard behind = pos.pieces(Them, ROOK, QUEEN) & ForwardFileMask[Them][s];
      Bitboard unsafe = (behind & rook_attacks(s, pos.pieces()))
                            ? path
                            : path & (pos.color_pieces(Them) | ctx.attack_map[Them][0]);
      if (!unsafe)
        eb += (defended == path ? FREE_DEFENDED_PATH : FREE_PATH) * rr;
      else
        eb += ((unsafe & ~defended) ? CONTESTED_PATH : DEFENDED_PATH) * rr;
    }
  }

  // An own pawn beside it or one rank behind on a neighbouring file supports the advance.
  Bitboard support = pos.pieces(Us, PAWN) & AdjacentFilesMask[file_of(s)];
  if (support & RankMask[rank_of(s)])
    eb += SUPPORT_BESIDE * (r - 1);
  else if (support & RankMask[rank_of(s - pawn_push(Us))])
    eb += SUPPORT_BEHIND * (r - 1);

  // A rook pawn is hard to stop for a lone knight but easy for rooks and queens.
  if (file_of(s) == FILE_A || file_of(s) == FILE_H) {
    if (pos.non_pawn_material(Them) <= KNIGHT_VALUE_MG)
      eb += eb / 4;
    else if (pos.pieces(Them, ROOK, QUEEN))
      eb -= eb / 4;
  }
  return eb;
}

// Rank distance from s to colour c's last rank, one less from c's second rank (double step).
inline int queening_distance(Color c, Square s) {
  Rank r = relative_rank(c, rank_of(s));
  return RANK_8 - r - (r == RANK_2 ? 1 : 0);
}

// Fastest promotion of c's passed pawns in plies, counting a win of the race only when the
// defending king cannot catch the pawn.
int moves_to_go(const Position& pos, const EvalContext& ctx, Color c) {
  const Color o = opponent(c);
  int best = NO_RACE;
  for (Bitboard b = ctx.pawn_entry.passers[c]; b;) {
    Square s = take_lowest(b);
    Square q = make_square(file_of(s), relative_rank(c, RANK_8));
    int d = queening_distance(c, s);
    int k = Distance[pos.king_square(o)][q] - (pos.side() == o ? 1 : 0);
    Bitboard path = ForwardFileMask[c][s];
    bool path_defended = (path & ctx.attack_map[c][0]) == path;
    if (d < k || path_defended) {
      int m = d + popcount_small(pos.color_pieces(c) & path);
      if (m < k || path_defended) best = std::min(best, 2 * m - (pos.side() == c ? 1 : 0));
    }
  }
  return best;
}

// Safe central squares of Us (within SpaceMask[Us]), and those of them shielded by an own pawn
// up to three squares in front.
template <Color Us>
void space_squares(const Position& pos, const EvalContext& ctx, Bitboard& safe,
                   Bitboard& shielded) {
  constexpr Color Them = opponent(Us);
  safe = SpaceMask[Us] & ~pos.pieces(Us, PAWN) & ~ctx.attack_map[Them][PAWN] &
         (ctx.attack_map[Us][0] | ~ctx.attack_map[Them][0]);
  Bitboard behind = pos.pieces(Us, PAWN);
  behind |= shift_forward<Them>(behind);
  behind |= shift_forward<Them>(shift_forward<Them>(behind));
  shielded = behind & safe;
}

}  // namespace

template <Color Us>
Score evaluate_passed_pawns(const Position& pos, const EvalContext& ctx) {
  Bitboard passers = ctx.pawn_entry.passers[Us];
  if (!passers) return 0;

  Score sum = 0;
  while (passers) {
    Square s = take_lowest(passers);
    int r = relative_rank(Us, rank_of(s));
    int rr = (r - 1) * (r - 2);
    sum += pack_score(PASSED_MG_PER_RR * rr, passed_pawn_eg<Us>(pos, ctx, s, r, rr));
  }
  // Weighted once, on the sum.
  return scale_by_weight(sum, TermWeight[WEIGHT_PASSED_PAWNS]);
}

Score evaluate_unstoppable_pawns(const Position& pos, const EvalContext& ctx) {
  // Each side's fastest unstoppable passer, when its opponent has no pieces to stop it.
  int mtg[2] = {NO_RACE, NO_RACE};
  for (Color c : {WHITE, BLACK})
    if (pos.non_pawn_material(opponent(c)) == 0) mtg[c] = moves_to_go(pos, ctx, c);

  // A close race is left to the search.
  if (std::abs(mtg[WHITE] - mtg[BLACK]) <= RACE_MARGIN) return 0;

  // The race has a winner only when none of the loser's pawns can create counterplay.
  // Candidates: the loser's front pawns on their files that could queen in about the time
  // the winner needs.
  const Color winner = mtg[WHITE] < mtg[BLACK] ? WHITE : BLACK;
  const Color loser = opponent(winner);
  const int m = mtg[winner];
  const int loser_tempo = pos.side() == loser ? 1 : 0;
  const Bitboard loser_pawns = pos.pieces(loser, PAWN);
  const Bitboard winner_pawns = pos.pieces(winner, PAWN);
  const int winner_step = winner == WHITE ? 1 : -1;

  Bitboard candidates = 0;
  for (Bitboard b = loser_pawns; b;) {
    Square s = take_lowest(b);
    int plies = 2 * queening_distance(loser, s) - loser_tempo;
    if (!(loser_pawns & ForwardFileMask[loser][s]) && plies <= m + RACE_MARGIN)
      candidates |= SquareMask[s];
  }

  // A candidate that is a passed pawn is counterplay at once.
  if (candidates & ctx.pawn_entry.passers[loser]) return 0;

  // So is a candidate that can break through the winner's pawns by sacrifices, or whose king
  // can escort it in time.
  for (Bitboard c = candidates; c;) {
    Square s = take_lowest(c);
    int plies = 2 * queening_distance(loser, s) - loser_tempo;
    int sac = 0, blockers = 0, nearest = NO_RACE, king_plies = NO_RACE;

    for (Bitboard bb = winner_pawns & PassedPawnSpan[loser][s]; bb;) {
      Square b = take_lowest(bb);
      int t = NO_RACE;
      if (!(winner_pawns & ForwardFileMask[loser][s])) {
        Rank beyond = std::clamp(rank_of(b) + winner_step, int(RANK_1), int(RANK_8));
        Bitboard helpers = candidates & AdjacentFilesMask[file_of(s)] & RanksAhead[winner][beyond];
        while (helpers) t = std::min(t, Distance[take_lowest(helpers)][b] - 2);
      }
      Bitboard others = candidates & ~SquareMask[s] & AdjacentForwardSpan[winner][b];
      while (others) t = std::min(t, Distance[take_lowest(others)][b] - 2);

      if (t > 0) {
        sac += 2 * t;
        blockers += 1;
        nearest = std::min(nearest, Distance[pos.king_square(loser)][b]);
        king_plies = 2 * (nearest + blockers);
      }
    }
    if (m + RACE_MARGIN >= sac + plies || m + RACE_MARGIN >= king_plies + plies) return 0;
  }

  // The race is won; the bonus shrinks with the moves the winner still needs.
  Score bonus = pack_score(0, RACE_BONUS - RACE_BONUS_PER_MOVE * m);
  return winner == WHITE ? bonus : -bonus;
}

void space_counts(const Position& pos, const EvalContext& ctx, int counts[2]) {
  // White's squares lie in the lower half of the board and Black's in the upper one, so one
  // population count of each half serves both colours: the 2-bit and 4-bit field sums of the
  // safe and the shielded squares are added, folded into bytes, and a multiply sums the bytes
  // of each half into its top byte.
  Bitboard safe[2], shielded[2];
  space_squares<WHITE>(pos, ctx, safe[WHITE], shielded[WHITE]);
  space_squares<BLACK>(pos, ctx, safe[BLACK], shielded[BLACK]);
  const Bitboard a = safe[WHITE] | safe[BLACK], b = shielded[WHITE] | shielded[BLACK];
  Bitboard x = a - ((a >> 1) & 0x5555555555555555ULL);
  Bitboard y = b - ((b >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  y = (y & 0x3333333333333333ULL) + ((y >> 2) & 0x3333333333333333ULL);
  Bitboard z = x + y;
  z = (z & 0x0F0F0F0F0F0F0F0FULL) + ((z >> 4) & 0x0F0F0F0F0F0F0F0FULL);
  const Bitboard sums = z * 0x0101010101010101ULL;
  counts[WHITE] = static_cast<int>((sums >> 24) & 0xFF);
  counts[BLACK] = static_cast<int>(sums >> 56) - counts[WHITE];
}

template Score evaluate_passed_pawns<WHITE>(const Position&, const EvalContext&);
template Score evaluate_passed_pawns<BLACK>(const Position&, const EvalContext&);
