// UCI command loop: dispatch of the protocol and console commands, "position" set-up with
// its move list, "go" parsing, "setoption", "perft" and the text replies.
#include "uci/uci_loop.h"

#include <charconv>
#include <istream>
#include <ostream>
#include <sstream>

#include "bench/perft.h"
#include "core/clock.h"
#include "core/options.h"
#include "eval/eval_tables.h"
#include "eval/eval_weights.h"
#include "eval/trace.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "uci/identity.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Deeper perft requests are refused: every ply keeps a full move list on the stack, and
// twice the ply count must still fit a Depth.
constexpr int32_t PERFT_PLY_LIMIT = PLY_LIMIT;

// Hands the position to the search. Until the search exists, the first legal move is
// answered at once so that a GUI waiting for "bestmove" never hangs.
void start_search(const Position& pos, [[maybe_unused]] const SearchLimits& limits,
                  [[maybe_unused]] const SearchMoves& search_moves, std::ostream& out) {
  const LegalMoves legal(pos);
  const Move best = legal.size() > 0 ? legal.begin()->move : NO_MOVE;
  out << "bestmove " << uci_move_text(best, pos.is_chess960()) << std::endl;
}

// The "eval" console command: the evaluation breakdown of the loop's position.
void handle_eval(const Position& pos, std::ostream& out) {
  allocate_eval_tables(pos.thread());
  load_eval_weights(pos.side());
  out << evaluation_report(pos) << std::endl;
}

// Reads the next word as a 32-bit integer; false (field untouched) when there is none.
bool read_number(std::istream& words, int32_t& field) {
  std::string word;
  return static_cast<bool>(words >> word) && parse_int32(word, field);
}

}  // namespace

CommandLoop::CommandLoop(std::ostream& reply_stream)
    : setup_states(std::make_shared<SetupStates>()), out(reply_stream) {
  position.set_from_fen(START_FEN, false);
}

bool CommandLoop::execute(const std::string& line) {
  std::istringstream words(line);
  std::string command;
  // A line without any word does nothing.
  if (!(words >> command)) return true;

  if (command == "quit") return false;
  if (command == "stop" || command == "ponderhit") {
    // No search runs in the background, so there is nothing to stop or release.
  } else if (command == "go") {
    go(words);
  } else if (command == "ucinewgame") {
    setup_states = std::make_shared<SetupStates>();
    position.set_from_fen(START_FEN, false);
  } else if (command == "isready") {
    out << "readyok" << std::endl;
  } else if (command == "position") {
    set_position(words);
  } else if (command == "setoption") {
    set_option(words);
  } else if (command == "perft") {
    count_perft(words);
  } else if (command == "d") {
    out << position.print_board() << std::flush;
  } else if (command == "flip") {
    position.flip();
  } else if (command == "eval") {
    handle_eval(position, out);
  } else if (command == "key") {
    print_keys();
  } else if (command == "uci") {
    print_uci_listing();
  } else {
    out << "Unknown command: " << line << std::endl;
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
    out << "info string " << text_of_fen_problem(problem) << std::endl;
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
    out << "No such option: " << name << std::endl;
    return;
  }
  // No value presses a button; unsuitable values are refused silently.
  option->second.assign(value.empty() ? "true" : value);
}

void CommandLoop::go(std::istream& words) {
  SearchLimits limits;
  SearchMoves search_moves;
  parse_go(position, words, limits, search_moves);
  start_search(position, limits, search_moves, out);
}

void CommandLoop::count_perft(std::istream& words) {
  int32_t plies = 0;
  if (!read_number(words, plies)) return;
  if (plies < 1) {
    out << "info string perft needs a depth of at least 1" << std::endl;
    return;
  }
  if (plies > PERFT_PLY_LIMIT) {
    out << "info string perft depth is limited to " << PERFT_PLY_LIMIT << std::endl;
    return;
  }
  const int32_t start = now_ms();
  const int64_t nodes = perft(position, plies * DEPTH_PER_PLY);
  const int32_t elapsed = elapsed_ms(start, now_ms());
  // A count finished within the clock's resolution has no measurable rate; the count itself
  // is shown then, which is what it would be over one second. The rate is written in
  // 64 bits, since a fast count can exceed the 32-bit range.
  const int64_t rate = elapsed > 0 ? static_cast<int64_t>(nodes / (elapsed * 0.001)) : nodes;
  out << "\nNodes " << nodes << "\nTime (ms) " << elapsed << "\nNodes/second " << rate << std::endl;
}

void CommandLoop::print_keys() {
  out << std::hex << "key: " << position.key() << "\nmaterial key: " << position.material_key()
      << "\npawn key: " << position.pawn_key() << std::dec << std::endl;
}

void CommandLoop::print_uci_listing() {
  out << "id name " << engine_identity(true) << "\n" << option_listing() << "\nuciok" << std::endl;
}

void uci_loop(std::istream& in, std::ostream& out) {
  CommandLoop loop(out);
  std::string line;
  // The end of input, or a failed read, counts as "quit".
  while (std::getline(in, line))
    if (!loop.execute(line)) break;
}

void parse_go(const Position& pos, std::istream& words, SearchLimits& limits,
              SearchMoves& search_moves) {
  int32_t time[2] = {0, 0}, inc[2] = {0, 0};
  std::string word;
  while (words >> word) {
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
      if (!read_number(words, *field)) break;
    } else if (word == "infinite") {
      limits.infinite = 1;
    } else if (word == "ponder") {
      limits.ponder = 1;
    } else if (word == "searchmoves") {
      while (words >> word) search_moves.insert(parse_uci_move(pos, word));
    }
  }
  limits.time = time[pos.side()];
  limits.inc = inc[pos.side()];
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
