// Whole searches: mates and stalemates, determinism at fixed depth, repetitions through the
// game history before the root, the node and depth limits, a search at the ply limit, and
// the split-point search against the same node searched alone.
#include "search/search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "eval/eval_tables.h"
#include "eval/evaluate.h"
#include "movegen/movegen.h"
#include "search/history.h"
#include "search/move_selector.h"
#include "search/root.h"
#include "search/search_fixture.h"
#include "search/transposition_table.h"
#include "threads/thread_pool.h"

namespace {

struct MateRow {
  const char* source;
  const char* moves;  // from the start position
  int mate_in;        // moves of the side to move
};

// Finishes of famous games, each ending in the mate shown. The counts were checked with a
// brute-force mate solver: no shorter mate exists.
const MateRow MATES[] = {
    {"Fool's mate: 2...Qh4#", "f2f3 e7e5 g2g4", 1},
    {"Scholar's mate: 4.Qxf7#", "e2e4 e7e5 f1c4 b8c6 d1h5 g8f6", 1},
    {"Legal's mate: 6.Bxf7+ Ke7 7.Nd5#", "e2e4 e7e5 g1f3 d7d6 f1c4 c8g4 b1c3 g7g6 f3e5 g4d1", 2},
    {"Morphy - Duke of Brunswick and Count Isouard, Paris 1858: 16.Qb8+ Nxb8 17.Rd8#",
     "e2e4 e7e5 g1f3 d7d6 d2d4 c8g4 d4e5 g4f3 d1f3 d6e5 f1c4 g8f6 f3b3 d8e7 b1c3 c7c6 c1g5 "
     "b7b5 c3b5 c6b5 c4b5 b8d7 e1c1 a8d8 d1d7 d8d7 h1d1 e7e6 b5d7 f6d7",
     2},
    {"Ed. Lasker - Thomas, London 1912, after 14...Kf4 (15.g3+ Kf3 16.Kf1 and 17.Nh2#)",
     "d2d4 e7e6 g1f3 f7f5 b1c3 g8f6 c1g5 f8e7 g5f6 e7f6 e2e4 f5e4 c3e4 b7b6 f3e5 e8g8 f1d3 "
     "c8b7 d1h5 d8e7 h5h7 g8h7 e4f6 h7h6 e5g4 h6g5 h2h4 g5f4",
     3},
    {"Ed. Lasker - Thomas, London 1912, after 13...Kg5 (14.h4+ Kf4 15.g3+ Kf3 16.Kf1)",
     "d2d4 e7e6 g1f3 f7f5 b1c3 g8f6 c1g5 f8e7 g5f6 e7f6 e2e4 f5e4 c3e4 b7b6 f3e5 e8g8 f1d3 "
     "c8b7 d1h5 d8e7 h5h7 g8h7 e4f6 h7h6 e5g4 h6g5",
     4},
};

TEST_F(SearchTest, MatesAreFoundWithTheirDistanceAndTheMatedSideSeesThem) {
  for (const MateRow& row : MATES) {
    SCOPED_TRACE(row.source);
    const int depth = 2 * row.mate_in + 2;
    const auto lines = search("startpos", row.moves, depth_limit(depth));
    EXPECT_EQ(last_field(lines, "score"), "mate " + std::to_string(row.mate_in));
    const std::string first = best_move(lines);
    ASSERT_FALSE(first.empty());

    // The first move mates: it checkmates at once, or the defender sees its mate coming.
    const std::string after = std::string(row.moves) + " " + first;
    const auto reply = search("startpos", after, depth_limit(depth));
    if (row.mate_in == 1) {
      EXPECT_EQ(reply.front(), "info depth 0 score mate 0");
      EXPECT_EQ(reply.back(), "bestmove (none)");
    } else {
      EXPECT_EQ(last_field(reply, "score"), "mate -" + std::to_string(row.mate_in - 1));
    }
  }
}

TEST_F(SearchTest, RootWithoutMovesAnswersAtOnce) {
  struct Row {
    const char* fen;
    const char* info;
  };
  const Row rows[] = {
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
       "info depth 0 score mate 0"},
      {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", "info depth 0 score cp 0"},
  };
  for (const Row& row : rows) {
    const auto lines = search(row.fen, "", depth_limit(5));
    ASSERT_EQ(lines.size(), 2u) << row.fen;
    EXPECT_EQ(lines[0], row.info);
    EXPECT_EQ(lines[1], "bestmove (none)");
  }
}

TEST_F(SearchTest, StalemateTrapIsNotWalkedInto) {
  // Taking the queen (Qxb6) leaves the black king without a move; Rh8+ first wins it.
  const auto lines = search("k7/8/1q6/8/8/8/1Q5R/7K w - - 0 1", "", depth_limit(6));
  EXPECT_NE(best_move(lines), "b2b6");
  const std::string score = last_field(lines, "score");
  ASSERT_EQ(score.rfind("cp ", 0), 0u) << score;
  EXPECT_GT(std::stoi(score.substr(3)), 2000);
}

int64_t frozen_clock() { return 0; }

TEST_F(SearchTest, FixedDepthSearchesAreDeterministic) {
  set_clock_source(&frozen_clock);  // times and speeds read 0, so whole lines compare
  const char* fens[] = {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                        "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19"};
  for (const char* fen : fens) {
    clear_table();
    const auto first = search(fen, "", depth_limit(8));
    const uint64_t nodes = last_search_nodes();
    clear_table();
    const auto second = search(fen, "", depth_limit(8));
    EXPECT_EQ(last_search_nodes(), nodes) << fen;
    EXPECT_EQ(first, second) << fen;
  }
}

TEST_F(SearchTest, RepetitionsReachBackIntoTheGameBeforeTheRoot) {
  // The knights went out and back twice; Ng8 repeats the start position.
  SearchMoves only;
  Position pos;
  set_up(pos, "startpos", "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1");
  only.insert(parse_uci_move(pos, "f6g8"));
  const auto lines = search("startpos", "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1", depth_limit(6), only);
  EXPECT_EQ(best_move(lines), "f6g8");
  EXPECT_EQ(last_field(lines, "score"), "cp 0");
}

TEST_F(SearchTest, TheRootKeepsItsOwnCopyOfTheGameHistory) {
  Position pos;
  std::deque<PositionState> states;
  pos.set_from_fen(START, false);
  std::vector<Key> keys{pos.key()};
  for (const char* word : {"g1f3", "g8f6", "f3g1", "f6g8", "b1c3"}) {
    states.emplace_back();
    pos.make_move(parse_uci_move(pos, word), states.back());
    keys.push_back(pos.key());
  }
  think(pos, depth_limit(1), SearchMoves());
  // The caller's states are gone; the search's copy still holds the reversible stretch.
  for (PositionState& st : states) std::memset(static_cast<void*>(&st), 0xA5, sizeof(st));
  const Position& root = search_root();
  int n = 0;
  for (const PositionState* st = root.state; st; st = st->previous, ++n) {
    ASSERT_LT(n, int(keys.size()));
    EXPECT_EQ(st->key, keys[keys.size() - 1 - n]);
    for (const PositionState& theirs : states) EXPECT_NE(st, &theirs);
  }
  EXPECT_EQ(n, 6);  // the root and the five positions before it
}

TEST_F(SearchTest, NodeLimitStopsTheSearchWithinAFewThousandNodes) {
  SearchLimits limits;
  limits.nodes = 40000;
  search("r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16", "", limits);
  EXPECT_GE(last_search_nodes(), 40000u);
  EXPECT_LE(last_search_nodes(), 40000u + 4096u);
}

// A fixed move time is met by the search threads' own look at the clock: here the timer
// polls nothing, as when every processor is busy searching and the timer gets none. The
// node limit only ends the search if the move time is missed (some seconds of searching).
TEST_F(SearchTest, TheSearchThreadsMeetAMoveTimeWithoutTheTimer) {
  const PoolEntryPoints saved = pool_entry_points();
  stop_pool();
  start_pool(PoolEntryPoints{saved.run_search, saved.split_point_search, nullptr, nullptr});
  SearchLimits limits;
  limits.movetime = 50;
  limits.nodes = 5000000;
  const auto sent = std::chrono::steady_clock::now();
  const std::vector<std::string> lines =
      search("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "", limits);
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent)
          .count();
  stop_pool();
  start_pool(saved);
  EXPECT_NE(best_move(lines), "");
  EXPECT_LT(last_search_nodes(), uint64_t(limits.nodes));
  EXPECT_LT(took, 1000);
}

TEST_F(SearchTest, DepthLimitsOutsideTheRangeAreClamped) {
  struct Row {
    int depth;
    const char* last_depth;
  };
  // A mate in one: once it is found every iteration is quick.
  const Row rows[] = {{-3, "1"}, {1, "1"}, {250, "100"}};
  for (const Row& row : rows) {
    const auto lines = search("7k/8/5K2/8/8/8/8/6Q1 w - - 0 1", "", depth_limit(row.depth));
    std::string last;
    for (const std::string& line : lines)
      if (line.rfind("info depth ", 0) == 0) last = line.substr(11, line.find(' ', 11) - 11);
    EXPECT_EQ(last, row.last_depth) << "go depth " << row.depth;
  }
}

TEST(SearchFrames, ASearchAtThePlyLimitStaysInsideItsFrames) {
  // Nodes at the last plies clear frames ahead of their own; under AddressSanitizer any
  // write beyond the array is reported.
  Position pos;
  pos.set_from_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false);
  for (int start = PLY_LIMIT - 6; start <= PLY_LIMIT + 1; ++start) {
    SearchFrame frames[FRAME_COUNT] = {};
    frames[start - 1].ply = start - 1;
    frames[start - 1].current_move = NULL_MOVE;
    const Value v = search_pv(pos, frames + start, -VALUE_INFINITE, VALUE_INFINITE, 12);
    EXPECT_LE(std::abs(v), VALUE_MATE) << "from ply " << start;
    const Value q = quiesce_pv(pos, frames + start, -VALUE_INFINITE, VALUE_INFINITE, 0);
    EXPECT_LE(std::abs(q), VALUE_MATE) << "from ply " << start;
  }
  EXPECT_TRUE(pos.position_is_ok());
}

// The split-point search of a node, run by one thread as the only helper, against the same
// node searched alone: same value, best move and node count. Nodes in check skip every
// step between the table probe and the moves, so the two share all their work.
struct SplitRow {
  const char* name;
  const char* fen;
  int node_type;
  Depth depth;
  Value alpha, beta;
};

const SplitRow SPLITS[] = {
    {"null-window node in check",
     "r1bqk2r/pppp1ppp/2n2n2/4p3/1bB1P3/5N2/PPP2PPP/RNBQK2R w KQkq - 0 1", NODE_NON_PV, 8, -1, 0},
    {"null-window node in check with a pinned defender", "4r1k1/8/8/8/1b6/8/3N4/4K2R w K - 0 1",
     NODE_NON_PV, 8, -1000, -999},
    {"principal-variation node in check with a pinned defender",
     "4r1k1/8/8/8/1b6/8/3N4/4K2R w K - 0 1", NODE_PV, 8, -VALUE_INFINITE, VALUE_INFINITE},
    {"root", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", NODE_ROOT, 6,
     -VALUE_INFINITE, VALUE_INFINITE},
};

class SplitPointSearch : public SearchTest {};

TEST_F(SplitPointSearch, MatchesTheNodeSearchedAlone) {
  allocate_eval_tables(1);
  Signals.stop = false;
  for (const SplitRow& row : SPLITS) {
    SCOPED_TRACE(row.name);
    Position pos;
    pos.set_from_fen(row.fen, false);
    SearchFrame frames[FRAME_COUNT] = {};
    frames[0].current_move = NULL_MOVE;
    SearchFrame* const fr = frames + ROOT_FRAME;

    // The node searched alone.
    RootCandidates.clear();
    for (const ScoredMove& sm : LegalMoves(pos)) RootCandidates.add(sm.move);
    Root = RootState();
    clear_table();
    History.clear();
    const Value alone_value =
        row.node_type == NODE_ROOT ? search_root(pos, fr, row.alpha, row.beta, row.depth)
        : row.node_type == NODE_PV ? search_pv(pos, fr, row.alpha, row.beta, row.depth)
                                   : search_null_window(pos, fr, row.alpha, row.beta, row.depth);
    const Move alone_move = fr->best_move;
    const uint64_t alone_nodes = pos.nodes;

    // The same node at a split point of thread 0 that thread 1 searches as its helper; the
    // node's own steps before the moves are replayed by hand. A fresh position, since
    // making and unmaking moves may reorder the piece lists and so the generated moves.
    pos.set_from_fen(row.fen, false);
    RootCandidates.clear();
    for (const ScoredMove& sm : LegalMoves(pos)) RootCandidates.add(sm.move);
    clear_table();
    History.clear();
    std::memset(static_cast<void*>(frames), 0, sizeof(frames));
    frames[0].current_move = NULL_MOVE;
    fr->ply = ROOT_FRAME;
    Move table_move = NO_MOVE;
    if (row.node_type == NODE_ROOT) {
      int margin;
      fr->eval = evaluate_position(pos, margin);
      fr->eval_margin = margin;
      Transpositions.store(pos.key(), VALUE_NONE, BOUND_NONE, NO_DEPTH, NO_MOVE, fr->eval, margin);
      table_move = RootCandidates.list[0].pv[0];
    } else {
      fr->eval = fr->eval_margin = VALUE_NONE;
    }
    MoveSelector selector(pos, table_move, row.depth, History, fr->killers, fr->eval,
                          row.node_type == NODE_NON_PV ? row.beta : -VALUE_INFINITE);
    SplitPoint sp;
    sp.position = &pos;
    sp.depth = row.depth;
    sp.beta = row.beta;
    sp.node_type = row.node_type;
    sp.selector = &selector;
    sp.frame = fr;
    sp.alpha = row.alpha;
    sp.best_value = -VALUE_INFINITE;
    sp.helpers[1] = true;
    SearchThread& helper = Threads.threads[1];
    helper.active_split = &sp;
    split_point_search(helper);
    helper.active_split = nullptr;

    EXPECT_FALSE(sp.helpers[1]) << "the helper signs off";
    EXPECT_EQ(sp.best_value, alone_value);
    EXPECT_EQ(fr->best_move, alone_move);
    EXPECT_EQ(sp.nodes, alone_nodes);
    if (sp.best_value < row.beta) {
      EXPECT_EQ(sp.move_count, LegalMoves(pos).size());
    }
    EXPECT_TRUE(pos.position_is_ok());
  }
}

}  // namespace
