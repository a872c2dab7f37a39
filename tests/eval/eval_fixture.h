// Evaluation test helpers: a fixture with thread 0's tables and default weights, option
// overrides that are undone afterwards, and a visitor over every node of a legal move tree.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "eval/eval_weights.h"
#include "eval/evaluate.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "threads/thread_pool.h"
#include "uci/options.h"

// Sets options for the life of the object and restores their previous texts afterwards.
class OptionOverride {
 public:
  OptionOverride() = default;
  OptionOverride(const OptionOverride&) = delete;
  OptionOverride& operator=(const OptionOverride&) = delete;
  ~OptionOverride() {
    for (const auto& [name, text] : saved_) Options[name].current_text = text;
  }

  void set(const std::string& name, const std::string& text) {
    saved_.emplace(name, Options[name].current_text);
    ASSERT_TRUE(Options[name].assign(text)) << name << " = " << text;
  }

 private:
  std::map<std::string, std::string> saved_;
};

// Thread 0's tables allocated, weights loaded with the options as they stand (defaults).
class EvalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    allocate_thread_tables(0);
    load_eval_weights(WHITE);
  }

  // Traced evaluation of the position, with the weights loaded for its side to move.
  static EvalTrace trace_of(const Position& pos) {
    load_eval_weights(pos.side());
    EvalTrace trace;
    int margin;
    evaluate_traced(pos, margin, trace);
    return trace;
  }

  static EvalTrace trace_of_fen(const std::string& fen) {
    Position pos;
    pos.set_from_fen(fen, false);
    return trace_of(pos);
  }
};

// Calls visit(pos) at every node of the legal move tree below pos, down to `plies` plies.
template <typename Visitor>
void visit_tree(Position& pos, int plies, Visitor&& visit) {
  visit(pos);
  if (plies == 0) return;
  const LegalMoves moves(pos);
  PositionState st;
  for (const ScoredMove& sm : moves) {
    pos.make_move(sm.move, st);
    visit_tree(pos, plies - 1, visit);
    pos.unmake_move(sm.move);
  }
}

// The six standard perft positions: start, "Kiwipete" and positions 3 to 6.
inline const char* const PERFT_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};
