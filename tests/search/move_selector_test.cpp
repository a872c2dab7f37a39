// Move selector: at every node of shallow trees of the standard positions, with random table
// moves and killers (legal, illegal and implausible codes), each selector serves each move
// of its kind exactly once and keeps answering NO_MOVE after the end; and a few orderings.
#include "search/move_selector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "position/position.h"
#include "position/tree_walk.h"
#include "search/history.h"

namespace {

// Extra calls made once a selector has answered NO_MOVE, so one that restarts or runs on past its
// end is caught.
constexpr int CALLS_AFTER_END = 3;

std::vector<Move> generated(const Position& pos, GenKind kind) {
  ScoredMove list[MOVE_LIST_SIZE];
  const ScoredMove* last = generate_moves(pos, kind, list);
  std::vector<Move> moves;
  for (const ScoredMove* it = list; it != last; ++it) moves.push_back(it->move);
  return moves;
}

// Everything a selector serves until NO_MOVE, which must then repeat.
std::vector<Move> drain(MoveSelector& selector) {
  std::vector<Move> served;
  // The first NO_MOVE is consumed by this loop, so the calls below it are all further ones.
  for (Move m; (m = selector.pick_next()) != NO_MOVE;) {
    served.push_back(m);
    // A selector that never ends would hang the test; past two full lists the loop gives up and
    // the checks that follow report the failure.
    if (served.size() > 2 * MOVE_LIST_SIZE) break;
  }
  for (int i = 0; i < CALLS_AFTER_END; ++i) EXPECT_EQ(selector.pick_next(), NO_MOVE);
  return served;
}

// Both lists are taken by value because they are sorted here; the order of serving is therefore
// not compared, only which moves came and how often.
void expect_same_moves(std::vector<Move> served, std::vector<Move> expected, const Position& pos,
                       const char* selector) {
  std::sort(served.begin(), served.end());
  std::sort(expected.begin(), expected.end());
  // Callers may append a table move that the generator also listed, so only the expected list
  // loses its duplicates. The served list keeps them: a move served twice against one expected
  // entry is left over in the difference and reported with a plus.
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  std::vector<Move> extra, missing;
  std::set_difference(served.begin(), served.end(), expected.begin(), expected.end(),
                      std::back_inserter(extra));
  std::set_difference(expected.begin(), expected.end(), served.begin(), served.end(),
                      std::back_inserter(missing));
  std::string report;
  for (Move m : extra) report += " +" + uci_move_text(m, false);
  for (Move m : missing) report += " -" + uci_move_text(m, false);
  EXPECT_EQ(served, expected) << selector << " selector at " << pos.fen_text() << ":" << report;
}

// Table moves and killers drawn from the legal moves, the pseudo-legal moves that are not
// legal, any 16-bit code, and no move at all.
class MoveSource {
 public:
  Move pick(const Position& pos) {
    switch (rng_() % 4) {
      case 0: {
        const LegalMoves legal(pos);
        if (legal.size() > 0) return legal.moves[rng_() % legal.size()].move;
        return NO_MOVE;
      }
      case 1: {
        std::vector<Move> illegal;
        const LegalMoves legal(pos);
        // In check the evasions are the candidates, otherwise the pseudo-legal moves. Where all of
        // them are legal, the pick falls back to a random code.
        for (Move m : generated(pos, pos.in_check() ? GEN_EVASIONS : GEN_PSEUDO_LEGAL))
          if (!legal.contains(m)) illegal.push_back(m);
        if (!illegal.empty()) return illegal[rng_() % illegal.size()];
        return static_cast<Move>(rng_() & 0xFFFF);
      }
      case 2:
        return static_cast<Move>(rng_() & 0xFFFF);
      default:
        return NO_MOVE;
    }
  }
  int below(int n) { return static_cast<int>(rng_() % n); }

 private:
  // The fixed seed gives each test the same draws in every run, so a failing node can be
  // reproduced. Adding or reordering a draw changes all the later ones.
  std::mt19937 rng_{20240611};
};

// The expected list is built from the generators alone. A table move or killer that belongs to the
// node is already in it, so one served twice, or a random code let through, shows up as an extra
// move.
void check_main_selector(const Position& pos, MoveSource& source) {
  const Move table_move = source.pick(pos);
  // A braced list is evaluated from left to right, so the two draws keep a fixed order; function
  // arguments would not promise that.
  const Move killers[2] = {source.pick(pos), source.pick(pos)};
  const Depth depth = 1 + source.below(20);
  const Value eval = source.below(1200) - 600;
  // Half the nodes get a beta that no evaluation is below; the others get one from -600 to 599,
  // the range of eval, so eval falls on either side of it.
  const Value beta = source.below(2) ? -VALUE_INFINITE : source.below(1200) - 600;
  MoveSelector selector(pos, table_move, depth, History, killers, eval, beta);
  std::vector<Move> expected;
  if (pos.in_check()) {
    expected = generated(pos, GEN_EVASIONS);
  } else {
    expected = generated(pos, GEN_CAPTURES);
    for (Move m : generated(pos, GEN_QUIETS)) expected.push_back(m);
  }
  expect_same_moves(drain(selector), expected, pos, pos.in_check() ? "evasion" : "main");
}

void check_quiescence_selector(const Position& pos, MoveSource& source) {
  constexpr Depth depths[] = {0, -2, -4, -8, -10, -14};
  const Depth depth = depths[source.below(6)];
  const Move table_move = source.pick(pos);
  const Square recapture = static_cast<Square>(source.below(64));
  MoveSelector selector(pos, table_move, depth, History, recapture);

  std::vector<Move> expected;
  // Says whether the table move may be served in addition to the generated moves. With checks any
  // plausible one may, with captures only a capture or promotion, and at recapture depths none:
  // there it counts only if it is itself a listed capture on the square.
  bool table_move_allowed = true;
  if (pos.in_check()) {
    expected = generated(pos, GEN_EVASIONS);
  } else if (depth >= QUIESCE_WITH_CHECKS) {
    expected = generated(pos, GEN_CAPTURES);
    for (Move m : generated(pos, GEN_QUIET_CHECKS)) expected.push_back(m);
  } else if (depth > QUIESCE_RECAPTURES) {
    expected = generated(pos, GEN_CAPTURES);
    table_move_allowed = pos.is_capture_or_promotion(table_move);
  } else {
    // The square is random, so there may be no capture on it; the selector must then answer
    // NO_MOVE at once.
    for (Move m : generated(pos, GEN_CAPTURES))
      if (to_square(m) == recapture) expected.push_back(m);
    table_move_allowed = false;
  }
  if (table_move != NO_MOVE && table_move_allowed && pos.is_plausible(table_move))
    expected.push_back(table_move);
  expect_same_moves(drain(selector), expected, pos, "quiescence");
}

void check_probcut_selector(const Position& pos, MoveSource& source) {
  if (pos.in_check()) return;  // ProbCut never runs in check
  const Move table_move = source.pick(pos);
  const PieceType captured = static_cast<PieceType>(source.below(6));
  MoveSelector selector(pos, table_move, History, captured);
  std::vector<Move> expected;
  // The exchange must win strictly more than the captured piece's middlegame value; a capture that
  // gains exactly that value is not expected.
  for (Move m : generated(pos, GEN_CAPTURES))
    if (pos.static_exchange(m) > MgPieceValue[captured]) expected.push_back(m);
  // The plausibility test stands before the capture and exchange tests, so that these are not
  // asked about a random code that fits no piece on the board.
  if (table_move != NO_MOVE && pos.is_plausible(table_move) && pos.is_capture(table_move) &&
      pos.static_exchange(table_move) > MgPieceValue[captured])
    expected.push_back(table_move);
  expect_same_moves(drain(selector), expected, pos, "ProbCut");
}

TEST(MoveSelector, ServesEveryMoveOfItsKindExactlyOnceOverShallowTrees) {
  MoveSource source;
  int nodes = 0;
  for (int i = 0; i < 6; ++i) {
    Position pos;
    pos.set_from_fen(STANDARD_POSITIONS[i], false);
    // History scores decide the quiet order; random values exercise the partition.
    History.clear();
    // The table is the global one, filled with values from -300 to 299. It is cleared again after
    // the walk so that later tests do not inherit them.
    for (int p = 0; p < 16; ++p)
      for (int s = 0; s < 64; ++s) History.history[p][s] = source.below(600) - 300;
    // The third and fourth positions have few moves near the root, so a third ply is cheap there.
    // It is also needed: two plies everywhere would leave the walk below the 10000 nodes demanded
    // at the end.
    const int plies = (i == 2 || i == 3) ? 3 : 2;
    walk_tree(pos, plies, [&](Position& node) {
      ++nodes;
      check_main_selector(node, source);
      check_quiescence_selector(node, source);
      check_probcut_selector(node, source);
    });
    // The remaining positions are skipped after a failure, which keeps one fault from filling the
    // log.
    if (HasFailure()) break;
  }
  History.clear();
  EXPECT_GT(nodes, 10000);
}

// Captures generated ahead of their stage (before the node's evaluation) are served exactly
// as without: the same moves in the same order, the table move once, for every kind of
// quiescence node, in check too (where nothing is generated ahead).
TEST(MoveSelector, CapturesPreparedAheadAreServedInTheSameOrder) {
  MoveSource source;
  constexpr Depth depths[] = {0, -2, -4, -10, -12};
  int nodes = 0;
  for (int i = 0; i < 4; ++i) {
    Position pos;
    pos.set_from_fen(STANDARD_POSITIONS[i], false);
    walk_tree(pos, 2, [&](Position& node) {
      ++nodes;
      const Depth depth = depths[source.below(5)];
      const Move table_move = source.pick(node);
      const Square recapture = static_cast<Square>(source.below(64));
      // Both selectors get identical arguments and the same node, so preparing the captures is the
      // only difference between them.
      MoveSelector plain(node, table_move, depth, History, recapture);
      MoveSelector prepared(node, table_move, depth, History, recapture);
      prepared.prepare_captures();
      prepared.prepare_captures();  // a second call changes nothing
      // The two lists are compared unsorted, so unlike in the test above a change of order alone
      // fails.
      EXPECT_EQ(drain(prepared), drain(plain))
          << node.fen_text() << " depth " << depth << " table move "
          << uci_move_text(table_move, false);
    });
    if (HasFailure()) break;
  }
  EXPECT_GT(nodes, 1000);
}

struct OrderRow {
  const char* name;
  const char* fen;
  const char* table_move;
  const char* killers[2];
  Depth depth;
  Value eval, beta;
  std::vector<std::string> first;  // the first moves served, in order
  std::string last;                // the last move served
};

// NO_MOVE gets a name so that a row can also state where the selector ends, as "none" does after
// the single evasion h1g2.
std::string text(Move m) { return m == NO_MOVE ? "none" : uci_move_text(m, false); }

TEST(MoveSelector, ServesInStageOrder) {
  // In the first row the pawn takes the queen before the queen does, then the free pawn on c6
  // goes; c4d5 gives a queen for a pawn that c6 defends, so it comes last. The third and fourth
  // rows differ only in eval: g2d5 gives a bishop for a knight, and leads at 500 below beta but
  // trails at beta.
  const OrderRow rows[] = {
      {"table move, then captures by victim and attacker, then killers; the queen's capture "
       "of a defended pawn waits until the end",
       "4k3/8/2p5/3p4/2Q1q3/3P4/8/K7 w - - 0 1",
       "a1b1",
       {"c4b3", "a1a2"},
       8,
       0,
       0,
       {"a1b1", "d3e4", "c4e4", "c4c6", "c4b3", "a1a2"},
       "c4d5"},
      {"in check the killers are never served and a single evasion comes alone",
       "4k3/8/8/8/8/8/6q1/7K w - - 0 1",
       "",
       {"h1h2", "h1g1"},
       8,
       0,
       0,
       {"h1g2", "none"},
       ""},
      {"far below beta and shallow, a capture losing less than a pawn counts as good",
       "4k3/8/2p5/3n4/8/8/6B1/4K3 w - - 0 1",
       "",
       {"e1d2", ""},
       4,
       -500,
       0,
       {"g2d5", "e1d2"},
       ""},
      {"otherwise the same capture is deferred to the losing captures",
       "4k3/8/2p5/3n4/8/8/6B1/4K3 w - - 0 1",
       "",
       {"e1d2", ""},
       4,
       0,
       0,
       {"e1d2"},
       "g2d5"},
      {"a killer equal to the table move is served once, as the table move",
       "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
       "e1g1",
       {"e1g1", "h1h5"},
       8,
       0,
       0,
       {"e1g1", "h1h5"},
       ""},
  };
  for (const OrderRow& row : rows) {
    SCOPED_TRACE(row.name);
    Position pos;
    pos.set_from_fen(row.fen, false);
    const Move killers[2] = {parse_uci_move(pos, row.killers[0]),
                             parse_uci_move(pos, row.killers[1])};
    MoveSelector selector(pos, parse_uci_move(pos, row.table_move), row.depth, History, killers,
                          row.eval, row.beta);
    std::vector<Move> served;
    for (Move m; (m = selector.pick_next()) != NO_MOVE;) served.push_back(m);
    // Only the listed prefix is compared, so the order of the quiet moves after it stays open. A
    // list that ends early reads as "none" instead of being indexed past its end.
    for (size_t i = 0; i < row.first.size(); ++i)
      EXPECT_EQ(i < served.size() ? text(served[i]) : "none", row.first[i]) << "move " << i;
    if (!row.last.empty()) {
      // Calling back() on an empty vector is undefined, so this has to stop the test rather than
      // only record a failure.
      ASSERT_FALSE(served.empty());
      EXPECT_EQ(text(served.back()), row.last);
    }
    const Move table_move = parse_uci_move(pos, row.table_move);
    EXPECT_LE(std::count(served.begin(), served.end(), table_move), 1);
  }
}

}  // namespace
