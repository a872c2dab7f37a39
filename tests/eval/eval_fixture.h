// Evaluation test helpers: a fixture with thread 0's tables and default weights, option
// overrides that are undone afterwards; tree walks come from the position tests' helpers.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/options.h"
#include "eval/eval_tables.h"
#include "eval/eval_weights.h"
#include "eval/evaluate.h"
#include "position/position.h"
#include "position/tree_walk.h"

// Sets options for the life of the object and restores their previous texts afterwards.
class OptionOverride {
 public:
  OptionOverride() = default;
  OptionOverride(const OptionOverride&) = delete;
  OptionOverride& operator=(const OptionOverride&) = delete;
  ~OptionOverride() {
    for (const auto& [name, text] : saved_) option(name.c_str()).current_text = text;
  }

  void set(const std::string& name, const std::string& text) {
    saved_.emplace(name, option(name.c_str()).current_text);
    ASSERT_TRUE(option(name.c_str()).assign(text)) << name << " = " << text;
  }

 private:
  std::map<std::string, std::string> saved_;
};

// Thread 0's tables allocated, weights loaded with the options as they stand (defaults).
class EvalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    allocate_eval_tables(0);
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
