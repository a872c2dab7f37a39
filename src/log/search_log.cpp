// Search log records and the short-lived append of each one.
#include "log/search_log.h"

#include <fstream>
#include <iomanip>
#include <sstream>

#include "movegen/notation.h"
#include "position/position.h"

namespace {

constexpr int LINE_WIDTH = 80;
constexpr int DEPTH_WIDTH = 2;
constexpr int SCORE_WIDTH = 8;
constexpr int TIME_WIDTH = 8;
constexpr int NODES_WIDTH = 8;
// One column less than NODES_WIDTH, since the K or M after the number fills the last one.
constexpr int SCALED_NODES_WIDTH = 7;
constexpr int64_t MS_PER_HOUR = 3600000;
constexpr int64_t MS_PER_MINUTE = 60000;
constexpr int64_t MS_PER_SECOND = 1000;
constexpr float PAWNS_PER_VALUE = 1.0f / PAWN_VALUE_MG;

// Mate distances are halved from plies to moves: v = 4 - VALUE_MATE gives "-#2". Other scores
// carry a sign and two decimals, so PAWN_VALUE_MG prints as "+1.00".
std::string log_score(Value v) {
  std::ostringstream text;
  if (v >= VALUE_MATE_BOUND)
    text << "#" << (VALUE_INFINITE - v) / 2;
  else if (v <= VALUE_MATED_BOUND)
    text << "-#" << (v + VALUE_MATE) / 2;
  else
    text << std::showpos << std::fixed << std::setprecision(2) << v * PAWNS_PER_VALUE;
  return text.str();
}

// [h:]mm:ss
std::string log_time(int64_t ms) {
  // 3725000 ms gives "1:02:05". The fill character stays set on the stream, but a width holds for
  // one output only, so minutes and seconds each set their own.
  std::ostringstream text;
  const int64_t hours = ms / MS_PER_HOUR;
  if (hours) text << hours << ":";
  text << std::setfill('0') << std::setw(2) << (ms % MS_PER_HOUR) / MS_PER_MINUTE << ":"
       << std::setw(2) << (ms % MS_PER_MINUTE) / MS_PER_SECOND;
  return text.str();
}

std::string move_text(Position& pos, Move m) {
  return m == NO_MOVE ? "(none)" : san_move_text(pos, m);
}

}  // namespace

void append_log_record(const std::string& file_name, const std::string& record) {
  std::ofstream file(file_name, std::ios::app);
  if (file) file << record << std::flush;
}

std::string log_header(const Position& root, const SearchLimits& limits) {
  std::ostringstream text;
  text << "\nSearching: " << root.fen_text() << "\ninfinite: " << limits.infinite
       << " ponder: " << limits.ponder << " time: " << limits.time << " increment: " << limits.inc
       << " moves to go: " << limits.movestogo << "\n";
  return text.str();
}

// root must be the position pv starts from. It is changed while the line is written and is back in
// its first state on return.
std::string log_iteration_line(Position& root, int depth, Value value, int64_t elapsed_ms,
                               uint64_t nodes, const Move* pv) {
  // 1. Depth, score and time, right-aligned.
  std::ostringstream text;
  text << std::setw(DEPTH_WIDTH) << depth << std::setw(SCORE_WIDTH) << log_score(value)
       << std::setw(TIME_WIDTH) << log_time(elapsed_ms);

  // 2. Nodes, in thousands or millions once they no longer fit.
  if (nodes < 1000000)
    text << std::setw(NODES_WIDTH) << nodes << "  ";
  else if (nodes < 1000000000)
    text << std::setw(SCALED_NODES_WIDTH) << nodes / 1000 << "K  ";
  else
    text << std::setw(SCALED_NODES_WIDTH) << nodes / 1000000 << "M  ";

  // 3. The principal variation, wrapped under its first column. The moves made to write it
  //    are no nodes of the search.
  const uint64_t searched = root.nodes;
  // The indent is measured rather than fixed: normally 2 + 8 + 8 + 10 = 28 columns, more when a
  // field outgrows its width.
  const std::string indent(text.str().size(), ' ');
  size_t length = indent.size();
  PositionState states[PLY_LIMIT + 2];
  int made = 0;
  for (; pv[made] != NO_MOVE && made < PLY_LIMIT + 2; ++made) {
    const std::string san = san_move_text(root, pv[made]);
    // The space after a move is not counted here: from column 76 a four-character move still fits
    // in the 80, while one of five characters starts a new line.
    if (length + san.size() > LINE_WIDTH) {
      text << "\n" << indent;
      length = indent.size();
    }
    text << san << " ";
    length += san.size() + 1;
    // SAN depends on the position, so each move is made only after its text is written and before
    // the next one is read.
    root.make_move(pv[made], states[made]);
  }
  while (made > 0) root.unmake_move(pv[--made]);
  root.nodes = searched;
  text << "\n";
  return text.str();
}

std::string log_summary(Position& root, uint64_t nodes, int64_t elapsed_ms, Move best,
                        Move ponder) {
  const uint64_t searched = root.nodes;
  std::ostringstream text;
  // A search of 0 ms reports 0 nodes per second instead of dividing by zero; 500000 nodes in 250
  // ms give 2000000.
  text << "Nodes: " << nodes
       << "\nNodes/second: " << (elapsed_ms > 0 ? nodes * 1000 / uint64_t(elapsed_ms) : 0)
       << "\nBest move: " << move_text(root, best);
  if (best != NO_MOVE) {
    PositionState st;
    // The ponder move answers the best move, so its SAN can be written only with the best move on
    // the board. Without a best move, ponder is ignored.
    root.make_move(best, st);
    text << "\nPonder move: " << move_text(root, ponder);
    root.unmake_move(best);
  } else {
    text << "\nPonder move: (none)";
  }
  root.nodes = searched;
  text << "\n";
  return text.str();
}
