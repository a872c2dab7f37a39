// Speed benchmarks of the hot paths: perft with bulk counting, and the static evaluation
// over the nodes of shallow trees, with warm tables and with their slots missed; and one
// opening-book probe of an installed Polyglot book.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/perft.h"
#include "book/polyglot_book.h"
#include "core/bitboard.h"
#include "endgame/kpk_bitbase.h"
#include "eval/eval_tables.h"
#include "eval/eval_weights.h"
#include "eval/evaluate.h"
#include "movegen/movegen.h"
#include "position/position.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const KIWIPETE_FEN =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// The six standard perft positions; their depth-2 trees give 6643 varied positions (about
// 18 MB of Position records, so the array benchmarks below also measure memory traffic).
const char* const TREE_ROOTS[] = {
    START_FEN,
    KIWIPETE_FEN,
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"};
constexpr int TREE_PLIES = 2;
constexpr int WALK_PLIES = 3;

void build_tables() {
  static const bool built = [] {
    build_bitboards();
    init_position_tables();
    build_kpk();
    allocate_eval_tables(0);
    load_eval_weights(WHITE);
    return true;
  }();
  (void)built;
}

void collect(Position& pos, int plies, std::vector<std::string>& fens) {
  fens.push_back(pos.fen_text());
  if (plies == 0) return;
  PositionState st;
  for (const ScoredMove& sm : LegalMoves(pos)) {
    pos.make_move(sm.move, st);
    collect(pos, plies - 1, fens);
    pos.unmake_move(sm.move);
  }
}

struct PositionSet {
  std::unique_ptr<Position[]> positions;
  size_t size = 0;
};

const PositionSet& tree_positions() {
  static const PositionSet set = [] {
    std::vector<std::string> fens;
    for (const char* root : TREE_ROOTS) {
      Position pos;
      pos.set_from_fen(root, false);
      collect(pos, TREE_PLIES, fens);
    }
    PositionSet s;
    s.size = fens.size();
    s.positions.reset(new Position[s.size]);
    for (size_t i = 0; i < s.size; ++i) s.positions[i].set_from_fen(fens[i], false);
    return s;
  }();
  return set;
}

void perft_benchmark(benchmark::State& state, const char* fen) {
  build_tables();
  Position pos;
  pos.set_from_fen(fen, false);
  int64_t nodes = 0;
  for (auto _ : state) nodes += perft(pos, static_cast<Depth>(state.range(0)) * DEPTH_PER_PLY);
  state.counters["leaf_nodes_per_second"] =
      benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}

// Walks the depth-3 trees of the six positions with make/unmake, evaluating every node when
// evaluate is set: the difference of the two is the evaluation's cost inside a search-like walk.
int64_t walk(Position& pos, int plies, bool evaluate) {
  int64_t nodes = 1;
  if (evaluate) {
    int margin = 0;
    benchmark::DoNotOptimize(evaluate_position(pos, margin));
  }
  if (plies == 0) return nodes;
  ScoredMove list[MOVE_LIST_SIZE];
  ScoredMove* end = generate_moves(pos, GEN_LEGAL, list);
  PositionState st;
  for (ScoredMove* m = list; m != end; ++m) {
    pos.make_move(m->move, st);
    nodes += walk(pos, plies - 1, evaluate);
    pos.unmake_move(m->move);
  }
  return nodes;
}

void tree_walk_benchmark(benchmark::State& state, bool evaluate) {
  build_tables();
  Position roots[6];
  for (int i = 0; i < 6; ++i) roots[i].set_from_fen(TREE_ROOTS[i], false);
  int64_t nodes = 0;
  for (auto _ : state)
    for (Position& root : roots) nodes += walk(root, WALK_PLIES, evaluate);
  state.SetItemsProcessed(nodes);
}

// miss_slots: forget the material and pawn entries of each position before evaluating it.
void evaluation_benchmark(benchmark::State& state, bool miss_slots) {
  build_tables();
  const PositionSet& set = tree_positions();
  MaterialInfoTable& materials = ThreadEvalTables[0].material_hash;
  PawnInfoTable& pawns = ThreadEvalTables[0].pawn_hash;
  int margin = 0;
  for (auto _ : state)
    for (size_t i = 0; i < set.size; ++i) {
      const Position& pos = set.positions[i];
      if (miss_slots) {
        materials.slot(pos.material_key())->filled = false;
        pawns.slot(pos.pawn_key())->filled = false;
      }
      benchmark::DoNotOptimize(evaluate_position(pos, margin));
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.size));
}

// One probe of Debian's gnuchess-book after the file was opened: a position the book holds
// (binary search, the walk over its entries, the legal-move match) or one it lacks.
const char* const REAL_BOOK = "/usr/share/games/gnuchess/book.bin";

void book_probe_benchmark(benchmark::State& state, const char* fen) {
  build_tables();
  if (!std::ifstream(REAL_BOOK)) {
    state.SkipWithError("gnuchess-book is not installed");
    return;
  }
  Position pos;
  pos.set_from_fen(fen, false);
  Book book;
  book.probe(pos, REAL_BOOK, false);
  for (auto _ : state) benchmark::DoNotOptimize(book.probe(pos, REAL_BOOK, false));
}

BENCHMARK_CAPTURE(perft_benchmark, start_position, START_FEN)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(perft_benchmark, kiwipete, KIWIPETE_FEN)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tree_walk_benchmark, make_unmake_only, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tree_walk_benchmark, with_evaluation, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(evaluation_benchmark, warm_tables, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(evaluation_benchmark, missed_slots, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(book_probe_benchmark, start_position, START_FEN)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(book_probe_benchmark, position_not_in_book, "4k3/8/8/8/8/8/8/4K3 w - - 0 1")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
