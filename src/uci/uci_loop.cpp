// UCI command loop: dispatch of the protocol and console commands, "position" set-up with
// its move list, "go" parsing, "setoption", "perft" and the text replies.
#include "uci/uci_loop.h"

#include <algorithm>
#include <charconv>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <vector>

#include "bench/benchmark.h"
#include "bench/perft.h"
#include "core/clock.h"
#include "core/options.h"
#include "core/output.h"
#include "core/platform.h"
#include "eval/eval_tables.h"
#include "eval/eval_weights.h"
#include "eval/trace.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "search/driver.h"
#include "tablebase/tablebase.h"
#include "threads/thread_pool.h"
#include "uci/identity.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Deeper perft requests are refused: every ply keeps a full move list on the stack, and
// twice the ply count must still fit a Depth.
constexpr int32_t PERFT_PLY_LIMIT = PLY_LIMIT;

// "go depth" beyond the deepest iteration searches to it; 0 or less is one ply.
constexpr int32_t MAX_GO_DEPTH = PLY_LIMIT;

// The "eval" console command: the evaluation breakdown of the loop's position, on the
// command loop's own tables. The weights are shared with the search, which loaded them when
// it began: while a search runs they are used as they stand instead of being reloaded.
void handle_eval(const Position& pos, std::ostream& out) {
  allocate_eval_tables(pos.thread());
  if (!main_search_running()) load_eval_weights(pos.side());
  write_line(out, evaluation_report(pos));
}

// Reads the next word as a 32-bit integer; false (field untouched) when there is none.
bool read_number(std::istream& words, int32_t& field) {
  std::string word;
  return static_cast<bool>(words >> word) && parse_int32(word, field);
}

// Writes a text that ends with its own line feed as one line.
void write_text(std::ostream& out, const std::string& text) {
  write_line(out, !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text);
}

// "Hash" and "Clear Hash" act at once while no search runs, so that the "readyok" a GUI
// waits for comes after the table is ready and no game clock pays for it. During a search
// the driver applies them when the next search starts.
void apply_table_option(const std::string& name, std::ostream& out) {
  // New tables wait for the end of a running search on their own.
  if (tablebases_supported() && name == OPTION_SYZYGY_PATH) {
    tablebase_path_changed(option_text(OPTION_SYZYGY_PATH), out);
    return;
  }
  if (main_search_running()) return;
  if (name == OPTION_HASH) {
    const int megabytes = option_value(OPTION_HASH);
    if (resize_table(megabytes))
      commit_table_in_background();
    else
      write_line(out, "info string Hash of " + std::to_string(megabytes) +
                          " MB could not be allocated; the table keeps its size");
  } else if (name == OPTION_CLEAR_HASH && option_value(OPTION_CLEAR_HASH)) {
    clear_table();
    option(OPTION_CLEAR_HASH).assign("false");
  }
}

}  // namespace

CommandLoop::CommandLoop(std::ostream& reply_stream)
    : setup_states(std::make_shared<SetupStates>()), out(reply_stream) {
  position.set_from_fen(START_FEN, false);
  position.thread_index = COMMAND_THREAD;
}

bool CommandLoop::execute(const std::string& line) {
  std::istringstream words(line);
  std::string command;
  // A line without any word does nothing.
  if (!(words >> command)) return true;

  if (command == "quit") {
    stop_search();
    return false;
  }
  if (command == "stop") {
    stop_search();
  } else if (command == "ponderhit") {
    ponderhit();
  } else if (command == "go") {
    go(words);
  } else if (command == "ucinewgame") {
    // A search of the old game ends first (as by "stop"); the table is kept.
    stop_search();
    setup_states = std::make_shared<SetupStates>();
    position.set_from_fen(START_FEN, false);
  } else if (command == "isready") {
    // Ready means ready to search at full speed: what the first search would pay for is
    // done first (a GUI sends "isready" after its options and before its first "go").
    if (!main_search_running()) prepare_next_search();
    write_line(out, "readyok");
  } else if (command == "position") {
    set_position(words);
  } else if (command == "setoption") {
    set_option(words);
  } else if (command == "perft") {
    count_perft(words);
  } else if (command == "d") {
    write_text(out, position.print_board());
  } else if (command == "flip") {
    position.flip();
  } else if (command == "eval") {
    handle_eval(position, out);
  } else if (command == "key") {
    print_keys();
  } else if (command == "uci") {
    print_uci_listing();
    // A GUI follows "uci" with its options and "isready": the table's pages are committed
    // meanwhile (not at start-up, which a process that only quits would pay for too).
    if (!main_search_running()) commit_table_in_background();
  } else {
    write_line(out, "Unknown command: " + line);
  }
  return true;
}

void CommandLoop::set_position(std::istream& words) {
  // 1. The position text: the start position (the word after "startpos" is skipped, it is
  //    normally "moves") or the FEN words up to "moves", each followed by one blank.
  std::string word, fen;
  if (!(words >> word)) return;
  if (word == "startpos") {
    fen = START_FEN;
    words >> word;
  } else if (word == "fen") {
    while (words >> word && word != "moves") fen += word + " ";
  } else {
    return;
  }

  // 2. A FEN the engine cannot play from safely (no king, a pawn on the edge, the side not
  //    to move in check, ...) is refused with its reason; the position stays as it was.
  const FenProblem problem = check_fen(fen);
  if (problem != FEN_OK) {
    write_line(out, std::string("info string ") + text_of_fen_problem(problem));
    return;
  }

  // 3. Set up, then play the moves; the first word that is no legal move ends the list.
  setup_states = std::make_shared<SetupStates>();
  position.set_from_fen(fen, option_value(OPTION_CHESS960) != 0);
  while (words >> word) {
    const Move m = parse_uci_move(position, word);
    if (m == NO_MOVE) break;
    const CheckContext ctx = position.make_check_context();
    setup_states->emplace_back();
    position.make_move(m, setup_states->back(), ctx, position.gives_check(m, ctx));
  }
}

void CommandLoop::set_option(std::istream& words) {
  // "setoption name <words> [value <words>]": the word after the command is skipped, the
  // name and the value are each joined with single blanks.
  std::string word, name, value;
  words >> word;
  while (words >> word && word != "value") name += (name.empty() ? "" : " ") + word;
  while (words >> word) value += (value.empty() ? "" : " ") + word;

  const auto option = Options.find(name);
  if (option == Options.end()) {
    write_line(out, "No such option: " + name);
    return;
  }
  // No value presses a button; unsuitable values are refused silently.
  if (option->second.assign(value.empty() ? "true" : value)) apply_table_option(option->first, out);
}

void CommandLoop::go(std::istream& words) {
  SearchLimits limits;
  SearchMoves search_moves;
  parse_go(position, words, limits, search_moves);
  // A search still running (infinite, pondering or on the clock) ends as by "stop", with
  // its "bestmove", before the new one starts.
  if (main_search_running()) stop_search();
  begin_search(position, limits, search_moves);
}

void CommandLoop::count_perft(std::istream& words) {
  int32_t plies = 0;
  if (!read_number(words, plies)) return;
  if (plies < 1) {
    write_line(out, "info string perft needs a depth of at least 1");
    return;
  }
  if (plies > PERFT_PLY_LIMIT) {
    write_line(out, "info string perft depth is limited to " + std::to_string(PERFT_PLY_LIMIT));
    return;
  }
  const int64_t start = monotonic_ms();
  const int64_t nodes = perft(position, plies * DEPTH_PER_PLY);
  const int64_t elapsed = monotonic_ms() - start;
  // A count finished within the clock's resolution has no measurable rate; the count itself
  // is shown then, which is what it would be over one second. The rate is written in
  // 64 bits, since a fast count can exceed the 32-bit range.
  const int64_t rate = nodes_per_second(nodes, elapsed);
  std::ostringstream text;
  text << "\nNodes " << nodes << "\nTime (ms) " << elapsed << "\nNodes/second " << rate;
  write_line(out, text.str());
}

void CommandLoop::print_keys() {
  std::ostringstream text;
  text << std::hex << "key: " << position.key() << "\nmaterial key: " << position.material_key()
       << "\npawn key: " << position.pawn_key();
  write_line(out, text.str());
}

void CommandLoop::print_uci_listing() {
  write_line(out, "id name " + engine_identity(true) + "\n" + option_listing() + "\nuciok");
}

void uci_loop(std::istream& in, std::ostream& out) {
  std::ostream& previous_output = search_output();
  set_search_output(out);
  CommandLoop loop(out);
  std::string line;
  // The end of input, or a failed read, counts as "quit": a running search ends first.
  // Lines may end in LF, CR LF or CR, whatever the GUI's system writes.
  LineReader reader(in);
  while (reader.next(line))
    if (!loop.execute(line)) break;
  stop_search();
  set_search_output(previous_output);
}

void parse_go(const Position& pos, std::istream& words, SearchLimits& limits,
              SearchMoves& search_moves) {
  const std::vector<std::string> w{std::istream_iterator<std::string>(words),
                                   std::istream_iterator<std::string>()};
  int32_t time[2] = {0, 0}, inc[2] = {0, 0};
  bool clock_given[2] = {false, false}, depth_given = false;
  for (size_t i = 0; i < w.size(); ++i) {
    const std::string& word = w[i];
    int32_t* field = word == "wtime"       ? &time[WHITE]
                     : word == "btime"     ? &time[BLACK]
                     : word == "winc"      ? &inc[WHITE]
                     : word == "binc"      ? &inc[BLACK]
                     : word == "movestogo" ? &limits.movestogo
                     : word == "depth"     ? &limits.depth
                     : word == "nodes"     ? &limits.nodes
                     : word == "movetime"  ? &limits.movetime
                                           : nullptr;
    if (field) {
      // A word that is no number leaves the field as not given and is read as a word of
      // its own, so that the rest of the line still counts.
      if (i + 1 >= w.size() || !parse_int32(w[i + 1], *field)) continue;
      ++i;
      clock_given[WHITE] |= field == &time[WHITE];
      clock_given[BLACK] |= field == &time[BLACK];
      depth_given |= field == &limits.depth;
    } else if (word == "infinite") {
      limits.infinite = 1;
    } else if (word == "ponder") {
      limits.ponder = 1;
    } else if (word == "searchmoves") {
      while (++i < w.size()) search_moves.insert(parse_uci_move(pos, w[i]));
    }
  }
  const Color us = pos.side();
  // A clock that has run out is an empty clock, and a fixed limit below the least one is
  // the least one.
  limits.time = std::max(time[us], 0);
  limits.inc = std::max(inc[us], 0);
  limits.movestogo = std::max(limits.movestogo, 0);
  if (limits.movetime < 0) limits.movetime = 1;
  if (limits.nodes < 0) limits.nodes = 1;
  if (depth_given) limits.depth = std::clamp(limits.depth, 1, MAX_GO_DEPTH);
  // Without a clock for the side to move and without any other limit, "go" searches until
  // "stop".
  if (!clock_given[us] && !limits.movetime && !limits.depth && !limits.nodes) limits.infinite = 1;
}

bool parse_int32(const std::string& word, int32_t& value) {
  const char* first = word.data();
  const char* last = first + word.size();
  // from_chars takes a minus sign but no plus sign.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') return false;
  }
  int32_t parsed = 0;
  const auto [end, error] = std::from_chars(first, last, parsed);
  if (error != std::errc() || end != last) return false;
  value = parsed;
  return true;
}
