// Test fixture for whole searches: runs a search on the calling thread with its output
// captured, from a FEN or the start position and a move list, and restores every option
// and the search clock afterwards.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "core/options.h"
#include "core/output.h"
#include "core/search_limits.h"
#include "movegen/notation.h"
#include "position/position.h"
#include "search/driver.h"
#include "search/time_manager.h"

class SearchTest : public ::testing::Test {
 protected:
  static constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

  void SetUp() override {
    for (const char* name : SAVED) saved_.push_back(option_text(name));
    option(OPTION_OWN_BOOK).assign("false");
    previous_output_ = &search_output();
    set_search_output(output_);
    clear_table();
  }

  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) option(SAVED[i]).assign(saved_[i]);
    set_search_output(*previous_output_);
    set_clock_source(nullptr);
  }

  // Sets pos from the FEN ("startpos" for the start position) and plays the UCI moves.
  void set_up(Position& pos, const std::string& fen, const std::string& moves = "") {
    pos.set_from_fen(fen == "startpos" ? START : fen, false);
    std::istringstream words(moves);
    for (std::string word; words >> word;) {
      const Move m = parse_uci_move(pos, word);
      ASSERT_NE(m, NO_MOVE) << word << " is no legal move";
      states_.emplace_back();
      pos.make_move(m, states_.back());
    }
  }

  // Runs one search and returns its output lines.
  std::vector<std::string> search(const std::string& fen, const std::string& moves,
                                  const SearchLimits& limits,
                                  const SearchMoves& search_moves = SearchMoves()) {
    Position pos;
    set_up(pos, fen, moves);
    output_.str("");
    think(pos, limits, search_moves);
    std::vector<std::string> lines;
    std::istringstream text(output_.str());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  static SearchLimits depth_limit(int depth) {
    SearchLimits limits;
    limits.depth = depth;
    return limits;
  }

  // The move of the "bestmove" line, "" when there is none.
  static std::string best_move(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      if (line.rfind("bestmove ", 0) == 0) return line.substr(9, line.find(' ', 9) - 9);
    return "";
  }

  // The value of a field ("score", "nodes", ...) in the last "info depth" line with a pv.
  static std::string last_field(const std::vector<std::string>& lines, const std::string& field) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      if (it->rfind("info depth", 0) != 0 || it->find(" pv ") == std::string::npos) continue;
      const size_t at = it->find(" " + field + " ");
      if (at == std::string::npos) return "";
      const size_t start = at + field.size() + 2;
      if (field == "score") {
        const size_t second = it->find(' ', it->find(' ', start) + 1);
        return it->substr(start, second - start);
      }
      return it->substr(start, it->find(' ', start) - start);
    }
    return "";
  }

  std::ostringstream output_;

 private:
  static constexpr const char* SAVED[] = {OPTION_OWN_BOOK,       OPTION_MULTI_PV,
                                          OPTION_SKILL_LEVEL,    OPTION_HASH,
                                          OPTION_USE_SEARCH_LOG, OPTION_SEARCH_LOG_FILENAME,
                                          OPTION_PONDER};
  std::vector<std::string> saved_;
  std::ostream* previous_output_ = nullptr;
  std::deque<PositionState> states_;
};
