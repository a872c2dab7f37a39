// Clock-play match tool: plays games between two UCI engine processes over pipes, keeps both
// clocks itself on a monotonic clock, checks every move with the engine library's legal move
// generation, and counts a loss on time whenever a reply arrives after its clock ran out.
//
//   halcyra_match [-e1 PATH] [-e2 PATH] [-games N] [-tc 1+0.01 | 40/10 | 40/10+0.1]
//                 [-option Name=Value]... [-option1 Name=Value]... [-option2 Name=Value]...
//                 [-openings FILE] [-no-swap] [-ponder] [-quiet] [-log FILE] ENGINE
//
// ENGINE is used for both sides unless -e1 / -e2 name others. -option goes to both engines,
// -option1 and -option2 to one. Openings are the benchmark's 16 positions, or the FENs of
// -openings FILE (one a line; blank lines and lines starting with "#" are skipped), each
// played with both colours in turn; with -no-swap engine 1 is White in every game and each
// opening is played once in turn. "M/B" gives B seconds for every M
// moves, again and again ("movestogo" counts down to the next refill). With -ponder each
// engine ponders on its predicted reply; a correct guess is answered with "ponderhit", a
// wrong one with "stop" (the time to stop the ponder search counts on the mover's clock).
// -log writes one line per reply: game, ply, side, the "go" sent (or "ponderhit"), the time
// the reply took and the clock left after it.
// Besides results and losses on time it counts the replies whose "bestmove" is not the first
// move of the last "info" line of the first principal variation.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/benchmark.h"
#include "core/bitboard.h"
#include "engine_pipe.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "position/position.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long past its clock an engine may still answer before it counts as hung.
constexpr int HANG_GRACE_MS = 5000;
// Start-up, "uciok", "readyok" and the answer to "stop" come within this.
constexpr int HANDSHAKE_MS = 10000;
// A game still going after this many plies is adjudicated a draw.
constexpr int MAX_GAME_PLIES = 400;

// The per-reply log of -log, or null.
std::ofstream* move_log = nullptr;

int64_t ms_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The time control: base time, increment, and moves per period (0: the whole game).
struct TimeControl {
  int64_t base_ms = 1000;
  int64_t increment_ms = 10;
  int moves_per_period = 0;
};

bool parse_seconds(const std::string& text, int64_t& ms) {
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || seconds < 0) return false;
  ms = static_cast<int64_t>(seconds * 1000 + 0.5);
  return true;
}

// "B+I" (seconds), "M/B" or "M/B+I".
bool parse_time_control(const std::string& text, TimeControl& tc) {
  std::string rest = text;
  tc = TimeControl{};
  tc.increment_ms = 0;
  const size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    tc.moves_per_period = std::atoi(rest.substr(0, slash).c_str());
    if (tc.moves_per_period <= 0) return false;
    rest = rest.substr(slash + 1);
  }
  const size_t plus = rest.find('+');
  if (plus != std::string::npos && !parse_seconds(rest.substr(plus + 1), tc.increment_ms))
    return false;
  return parse_seconds(rest.substr(0, plus), tc.base_ms) && tc.base_ms > 0;
}

bool handshake(Engine& e, const std::vector<std::string>& options) {
  std::string line;
  const auto deadline = Clock::now() + std::chrono::milliseconds(HANDSHAKE_MS);
  if (!e.send("uci") || !e.wait_for("uciok", line, deadline)) return false;
  for (const std::string& o : options) {
    const size_t eq = o.find('=');
    e.send("setoption name " + o.substr(0, eq) +
           (eq == std::string::npos ? "" : " value " + o.substr(eq + 1)));
  }
  return e.send("isready") && e.wait_for("readyok", line, deadline);
}

enum Outcome { WHITE_WINS, BLACK_WINS, DRAWN };

struct Tally {
  int games = 0;
  int wins[2] = {0, 0};  // by engine
  int draws = 0;
  int time_losses = 0;
  int illegal = 0;
  int hung = 0;
  int64_t least_left_ms = INT64_MAX;  // smallest clock left after a reply
  int64_t worst_overrun_ms = 0;
  int64_t moves = 0;
  int64_t used_ms = 0;  // thinking time of all replies
  int64_t longest_reply_ms = 0;
  int ponderhits = 0;
  int ponder_misses = 0;
  // Replies whose "bestmove" is not the first move of the last line the engine printed for
  // its first principal variation (a GUI shows that line as the engine's plan), and replies
  // that came without any such line.
  int pv_mismatches = 0;
  int without_pv = 0;
};

// The first move of an "info" line's principal variation when the line belongs to the
// first one ("multipv 1", or no multipv word); empty otherwise.
std::string first_pv_move(const std::string& line) {
  std::istringstream words(line);
  std::string word, first;
  if (!(words >> word) || word != "info") return "";
  while (words >> word) {
    if (word == "multipv" && words >> word && word != "1") return "";
    if (word == "pv") {
      words >> first;
      return first;
    }
  }
  return "";
}

// A pondering engine: the move it ponders on, or empty.
struct PonderState {
  std::string expected;
};

struct Game {
  Game(const TimeControl& control, bool with_ponder, Engine* white, Engine* black, Tally& t,
       const std::string& fen)
      : tc(control), ponder(with_ponder), engines{white, black}, tally(t), start_fen(fen) {}

  const TimeControl& tc;
  bool ponder;
  Engine* engines[2];  // by colour
  Tally& tally;
  int number = 0;  // in the match, from 1

  Position pos;
  std::deque<PositionState> states;
  std::string start_fen;
  std::vector<std::string> moves;
  int64_t clock[2] = {0, 0};
  int made[2] = {0, 0};
  PonderState pondering[2];
  std::string reason;
  std::string last_go;  // what started the last reply, for the log

  std::string position_command(const std::vector<std::string>& extra = {}) const {
    std::string text = "position fen " + start_fen;
    if (!moves.empty() || !extra.empty()) text += " moves";
    for (const std::string& m : moves) text += " " + m;
    for (const std::string& m : extra) text += " " + m;
    return text;
  }

  // The "go" for the side to move in the position sent; spent: what its clock has already
  // run since its turn began.
  std::string go_command(Color side, bool as_ponder, int64_t spent = 0) const {
    int64_t left[2] = {clock[WHITE], clock[BLACK]};
    left[side] -= spent;
    std::ostringstream text;
    text << "go" << (as_ponder ? " ponder" : "") << " wtime " << left[WHITE] << " btime "
         << left[BLACK] << " winc " << tc.increment_ms << " binc " << tc.increment_ms;
    if (tc.moves_per_period)
      text << " movestogo " << tc.moves_per_period - made[side] % tc.moves_per_period;
    return text.str();
  }

  // A pondering engine is told to stop and its answer is dropped.
  void end_ponder(Color side) {
    if (pondering[side].expected.empty()) return;
    std::string line;
    engines[side]->send("stop");
    engines[side]->wait_for("bestmove", line,
                            Clock::now() + std::chrono::milliseconds(HANDSHAKE_MS));
    pondering[side].expected.clear();
  }

  // The side to move's reply, timed from the moment its turn begins (before a wrong ponder
  // search is stopped) to "bestmove".
  bool think(Color side, std::string& best, std::string& ponder_move, int64_t& used) {
    Engine& e = *engines[side];
    const std::string last = moves.empty() ? "" : moves.back();
    const auto start = Clock::now();
    bool hit = false;
    if (!pondering[side].expected.empty()) {
      if (pondering[side].expected == last) {
        hit = true;
        ++tally.ponderhits;
        pondering[side].expected.clear();
      } else {
        ++tally.ponder_misses;
        end_ponder(side);
      }
    }
    if (hit) {
      last_go = "ponderhit";
      e.send(last_go);
    } else {
      last_go = go_command(side, false, ms_since(start));
      e.send(position_command());
      e.send(last_go);
    }
    const auto deadline = start + std::chrono::milliseconds(clock[side] + HANG_GRACE_MS);
    std::string line, shown;
    bool answered = false;
    while (!answered && e.read_line(line, deadline)) {
      answered = line.rfind("bestmove", 0) == 0;
      const std::string first = first_pv_move(line);
      if (!first.empty()) shown = first;
    }
    used = ms_since(start);
    if (!answered) return false;
    std::istringstream words(line);
    std::string word;
    words >> word >> best;
    ponder_move.clear();
    if (words >> word && word == "ponder") words >> ponder_move;
    if (shown.empty())
      ++tally.without_pv;
    else if (shown != best)
      ++tally.pv_mismatches;
    return true;
  }

  Outcome loss_of(Color side, const std::string& why) {
    reason = why;
    return side == WHITE ? BLACK_WINS : WHITE_WINS;
  }

  Outcome play() {
    pos.set_from_fen(start_fen, false);
    clock[WHITE] = clock[BLACK] = tc.base_ms;
    for (Engine* e : engines) {
      std::string line;
      e->send("ucinewgame");
      e->send("isready");
      e->wait_for("readyok", line, Clock::now() + std::chrono::milliseconds(HANDSHAKE_MS));
    }
    for (int ply = 0; ply < MAX_GAME_PLIES; ++ply) {
      const LegalMoves legal(pos);
      if (legal.size() == 0) {
        if (pos.in_check()) return loss_of(pos.side(), "checkmate");
        reason = "stalemate";
        return DRAWN;
      }
      if (pos.is_drawn()) {
        reason = "draw by rule";
        return DRAWN;
      }
      const Color side = pos.side();
      engines[!side]->drain();
      std::string best, ponder_move;
      int64_t used = 0;
      if (!think(side, best, ponder_move, used)) {
        ++tally.hung;
        return loss_of(side, "no reply");
      }
      clock[side] -= used;
      tally.least_left_ms = std::min(tally.least_left_ms, clock[side]);
      ++tally.moves;
      tally.used_ms += used;
      tally.longest_reply_ms = std::max(tally.longest_reply_ms, used);
      if (move_log)
        *move_log << number << " " << ply + 1 << " " << (side == WHITE ? "w" : "b") << " ["
                  << last_go << "] used " << used << " left " << clock[side] << "\n";
      if (clock[side] < 0) {
        ++tally.time_losses;
        tally.worst_overrun_ms = std::max(tally.worst_overrun_ms, -clock[side]);
        return loss_of(side, "time forfeit, " + std::to_string(-clock[side]) + " ms over");
      }
      const Move m = parse_uci_move(pos, best);
      if (m == NO_MOVE) {
        ++tally.illegal;
        return loss_of(side, "illegal move " + best);
      }
      clock[side] += tc.increment_ms;
      if (tc.moves_per_period && ++made[side] % tc.moves_per_period == 0) clock[side] += tc.base_ms;
      const CheckContext ctx = pos.make_check_context();
      states.emplace_back();
      pos.make_move(m, states.back(), ctx, pos.gives_check(m, ctx));
      moves.push_back(best);
      if (ponder && !ponder_move.empty() && ponder_move != "(none)") {
        engines[side]->send(position_command({ponder_move}));
        // In the position pondered on, the engine that just moved is to move again.
        engines[side]->send(go_command(side, true));
        pondering[side].expected = ponder_move;
      }
    }
    reason = "adjudicated after " + std::to_string(MAX_GAME_PLIES) + " plies";
    return DRAWN;
  }
};

void usage() {
  std::cerr << "usage: halcyra_match [-e1 PATH] [-e2 PATH] [-games N]"
               " [-tc 1+0.01|40/10|40/10+0.1] [-option Name=Value]... [-option1 Name=Value]..."
               " [-option2 Name=Value]... [-openings FILE] [-no-swap] [-ponder] [-quiet]"
               " [-log FILE] ENGINE\n";
}

// The start positions of an openings file; false when it cannot be read, holds a FEN the
// engines cannot play from, or holds none.
bool read_openings(const std::string& file, std::vector<std::string>& fens) {
  std::ifstream in(file);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    line = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
    if (check_fen(line) != FEN_OK) {
      std::cerr << "no playable FEN: " << line << "\n";
      return false;
    }
    fens.push_back(line);
  }
  return !fens.empty();
}

}  // namespace

int main(int argc, char* argv[]) {
  std::string paths[2];
  int games = 2;
  TimeControl tc;
  std::string tc_text = "1+0.01";
  std::vector<std::string> options, engine_options[2];
  std::string openings_file;
  bool ponder = false, quiet = false, swap_colours = true;
  std::ofstream log_file;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "-e1" && has_value)
      paths[0] = argv[++i];
    else if (a == "-e2" && has_value)
      paths[1] = argv[++i];
    else if (a == "-games" && has_value)
      games = std::max(1, std::atoi(argv[++i]));
    else if (a == "-tc" && has_value)
      tc_text = argv[++i];
    else if (a == "-option" && has_value)
      options.push_back(argv[++i]);
    else if ((a == "-option1" || a == "-option2") && has_value)
      engine_options[a == "-option2"].push_back(argv[++i]);
    else if (a == "-openings" && has_value)
      openings_file = argv[++i];
    else if (a == "-no-swap")
      swap_colours = false;
    else if (a == "-log" && has_value) {
      log_file.open(argv[++i]);
      if (!log_file) {
        std::cerr << "cannot write " << argv[i] << "\n";
        return 2;
      }
      move_log = &log_file;
    } else if (a == "-ponder")
      ponder = true;
    else if (a == "-quiet")
      quiet = true;
    else if (a[0] != '-') {
      for (std::string& p : paths)
        if (p.empty()) p = a;
    } else {
      usage();
      return 2;
    }
  }
  if (paths[0].empty() || paths[1].empty() || !parse_time_control(tc_text, tc)) {
    usage();
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  build_bitboards();
  init_position_tables();
  std::vector<std::string> openings(BenchPositions, BenchPositions + 16);
  if (!openings_file.empty()) {
    openings.clear();
    if (!read_openings(openings_file, openings)) {
      std::cerr << "cannot use the openings of " << openings_file << "\n";
      return 2;
    }
  }

  Engine engines[2];
  for (int i = 0; i < 2; ++i) {
    std::vector<std::string> own = options;
    own.insert(own.end(), engine_options[i].begin(), engine_options[i].end());
    if (!engines[i].start(paths[i]) || !handshake(engines[i], own)) {
      std::cerr << "engine " << i + 1 << " (" << paths[i] << ") did not start\n";
      return 2;
    }
  }

  Tally tally;
  for (int g = 0; g < games; ++g) {
    // Each opening twice, the engines swapping colours (or once, engine 1 White).
    const int white = swap_colours ? g % 2 : 0;
    const size_t opening = size_t(swap_colours ? g / 2 : g) % openings.size();
    Game game(tc, ponder, &engines[white], &engines[1 - white], tally, openings[opening]);
    game.number = g + 1;
    const Outcome outcome = game.play();
    game.end_ponder(WHITE);
    game.end_ponder(BLACK);
    ++tally.games;
    if (outcome == DRAWN)
      ++tally.draws;
    else
      ++tally.wins[outcome == WHITE_WINS ? white : 1 - white];
    if (!quiet)
      std::cout << "Game " << g + 1 << ": engine " << white + 1 << " white, "
                << (outcome == WHITE_WINS   ? "1-0"
                    : outcome == BLACK_WINS ? "0-1"
                                            : "1/2-1/2")
                << " (" << game.reason << "), " << game.moves.size() << " plies" << std::endl;
  }
  for (Engine& e : engines) e.stop(HANDSHAKE_MS);

  std::cout << "Time control: " << tc_text << (ponder ? ", pondering" : "") << "\n"
            << "Games: " << tally.games << "\n"
            << "Engine 1 wins: " << tally.wins[0] << ", engine 2 wins: " << tally.wins[1]
            << ", draws: " << tally.draws << "\n"
            << "Moves: " << tally.moves << " (" << (tally.games ? tally.moves / tally.games : 0)
            << " per game)\n"
            << "Losses on time: " << tally.time_losses << "\n"
            << "Illegal moves: " << tally.illegal << "\n"
            << "No reply: " << tally.hung << "\n"
            << "Least clock left after a reply (ms): " << (tally.moves ? tally.least_left_ms : 0)
            << "\n"
            << "Worst overrun (ms): " << tally.worst_overrun_ms << "\n"
            << "Average time per move (ms): "
            << (tally.moves ? double(tally.used_ms) / double(tally.moves) : 0.0) << "\n"
            << "Longest reply (ms): " << tally.longest_reply_ms << "\n"
            << "Bestmove not the first move of the last PV: " << tally.pv_mismatches
            << " (replies without a PV line: " << tally.without_pv << ")\n";
  if (ponder)
    std::cout << "Ponderhits: " << tally.ponderhits << ", ponder misses: " << tally.ponder_misses
              << "\n";
  std::cout << std::flush;
  return tally.time_losses + tally.illegal + tally.hung > 0 ? 1 : 0;
}
