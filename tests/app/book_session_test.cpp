// The opening book through the real executable: which "go" commands answer from the book and
// which search, "searchmoves" and "OwnBook" against a book move, the options a book answer
// leaves for the next searched move, book moves of every kind in "bestmove", and a game of
// self-play with a real book.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/engine_process.h"
#include "book/polyglot_book.h"
#include "book/polyglot_key.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "position/position.h"
#include "support/book_file.h"

namespace {

constexpr int REPLY_MS = 20000;    // watchdog of one answer
constexpr int SESSION_MS = 60000;  // watchdog of the end of a session
// How long a parked ponder or infinite search is watched for a "bestmove" it must hold back.
constexpr int HOLD_MS = 300;

// White wins the black queen with Rxd5 and every search finds it; the test books give the
// quiet king move instead, so the "bestmove" tells which of the two answered.
const char* const QUEEN_HANGS = "4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1";
const char* const BOOK_MOVE = "e1e2";
const char* const SEARCH_MOVE = "d1d5";

// A quiet middle-game position the test books do not hold, searched to a fixed depth for
// its node count.
const char* const ITALIAN = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
const char* const COUNTED_SEARCH = "go depth 9";

// What the engine printed for one "go", up to and including its "bestmove" line.
struct Reply {
  std::vector<std::string> info;
  std::string bestmove;    // the whole line; empty when none came
  bool held_back = false;  // no "bestmove" while the search was watched before its follow-up

  std::string word(int index) const {  // 1: the move, 3: the ponder move ("" when absent)
    std::istringstream words(bestmove);
    std::string w;
    for (int i = 0; i <= index && words >> w; ++i)
      if (i == index) return w;
    return "";
  }
  std::string move() const { return word(1); }
};

// A book answer: the book move at once, without "info" lines, and no reply to ponder on.
void expect_book_answer(const Reply& reply, const std::string& move) {
  EXPECT_EQ(reply.move(), move) << reply.bestmove;
  EXPECT_TRUE(reply.word(3).empty() || reply.word(3) == "(none)") << reply.bestmove;
  EXPECT_TRUE(reply.info.empty()) << reply.info.front();
}

// The node count of the last "info" line that has one; -1 without any.
long long last_node_count(const Reply& reply) {
  for (auto line = reply.info.rbegin(); line != reply.info.rend(); ++line) {
    std::istringstream words(*line);
    for (std::string word; words >> word;)
      if (word == "nodes" && words >> word) return std::stoll(word);
  }
  return -1;
}

// The engine driven line by line with one search thread, as a GUI does.
class BookEngine {
 public:
  BookEngine() {
    std::string line;
    engine_.read_line(line, REPLY_MS);  // the identification line
    send("setoption name Threads value 1");
  }

  void send(const std::string& line) { EXPECT_TRUE(engine_.write(line + "\n")) << line; }

  // Sends "isready" and, once "readyok" is back, the "go" line; with a follow-up ("stop",
  // "ponderhit"), first watches for a "bestmove" that must not come yet, then sends it.
  // "isready" commits the table's pages, as it does for a GUI: without it the first search
  // of the process faults them in, which on a busy machine can take longer than the watch,
  // so that a "stop" would end the search before its first line.
  Reply search(const std::string& go, const std::string& follow_up = "") {
    Reply reply;
    send("isready");
    std::string line;
    while (engine_.read_line(line, REPLY_MS) && line != "readyok") {
    }
    EXPECT_EQ(line, "readyok");
    send(go);
    if (!follow_up.empty()) {
      reply.held_back = !read_until_bestmove(reply, HOLD_MS);
      send(follow_up);
    }
    if (reply.bestmove.empty()) read_until_bestmove(reply, REPLY_MS);
    return reply;
  }

  // Whether the engine has the file open at this moment; false also when the engine's
  // descriptors cannot be listed.
  bool holds_open(const std::string& file) const {
    std::error_code error;
    const std::filesystem::path wanted = std::filesystem::canonical(file, error);
    const std::string fd_dir = "/proc/" + std::to_string(engine_.process_id()) + "/fd";
    for (const auto& fd : std::filesystem::directory_iterator(fd_dir, error))
      if (std::filesystem::read_symlink(fd.path(), error) == wanted) return true;
    return false;
  }

  static bool can_list_descriptors() { return std::filesystem::is_directory("/proc/self/fd"); }

  EngineResult finish() { return engine_.finish("quit\n", SESSION_MS); }

 private:
  bool read_until_bestmove(Reply& reply, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string line;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !engine_.read_line(line, static_cast<int>(left.count())))
        return false;
      if (line.rfind("info", 0) == 0) reply.info.push_back(line);
      if (line.rfind("bestmove", 0) == 0) {
        reply.bestmove = line;
        return true;
      }
    }
  }

  EngineProcess engine_;
};

void expect_clean_exit(BookEngine& engine) {
  const EngineResult result = engine.finish();
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
}

// The book of these tests: the quiet king move for the hanging-queen position, castling
// written as the king onto its rook, and a knight promotion.
const char* const CASTLING = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
const char* const KING_BESIDE_ROOK = "4k3/8/8/8/8/8/8/RK6 w A - 0 1";
const char* const KNIGHT_PROMOTES = "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1";
constexpr int KNIGHT_PIECE = 1;

class BookSession : public BookFiles {
 protected:
  std::string book;

  void SetUp() override {
    BookFiles::SetUp();
    book = write_book("test.bin",
                      {book_entry(QUEEN_HANGS, BOOK_MOVE, 1), book_entry(CASTLING, "e1a1", 1),
                       book_entry(KING_BESIDE_ROOK, "b1a1", 1),
                       book_entry(KNIGHT_PROMOTES, "a7a8", 1, KNIGHT_PIECE)});
  }

  void use_book(BookEngine& engine) const { engine.send("setoption name Book File value " + book); }
};

// ---------------------------------------------------------------------------------------
// Which searches answer from the book.

struct GoCase {
  const char* name;
  std::vector<std::string> options;  // "setoption" lines before the search
  const char* go;
  const char* follow_up;  // sent after the hold, or ""
  bool from_book;         // the book move is played, with no "info" line
  bool probed;            // the engine holds the book file open afterwards
};

void PrintTo(const GoCase& c, std::ostream* os) { *os << c.name; }

const char* const OWN_BOOK_OFF = "setoption name OwnBook value false";

const GoCase GO_CASES[] = {
    {"depth", {}, "go depth 6", "", true, true},
    {"nodes", {}, "go nodes 200000", "", true, true},
    {"movetime", {}, "go movetime 5000", "", true, true},
    {"clock", {}, "go wtime 60000 btime 60000 winc 1000 binc 1000", "", true, true},
    {"clock_with_moves_to_go", {}, "go wtime 3000 btime 3000 movestogo 2", "", true, true},
    {"ponder_then_ponderhit", {}, "go ponder wtime 60000 btime 60000", "ponderhit", true, true},
    {"ponder_then_stop", {}, "go ponder wtime 60000 btime 60000", "stop", true, true},
    {"infinite_searches", {}, "go infinite", "stop", false, false},
    {"searchmoves_with_the_book_move", {}, "go depth 6 searchmoves d1d5 e1e2", "", true, true},
    {"searchmoves_without_legal_moves", {}, "go depth 6 searchmoves zz e1e4", "", true, true},
    {"searchmoves_without_the_book_move", {}, "go depth 6 searchmoves d1d5 e1f1", "", false, true},
    {"own_book_off", {OWN_BOOK_OFF}, "go depth 6", "", false, false},
    {"own_book_off_when_pondering",
     {OWN_BOOK_OFF},
     "go ponder wtime 60000 btime 60000",
     "ponderhit",
     false,
     false},
    {"own_book_back_on",
     {OWN_BOOK_OFF, "setoption name OwnBook value true"},
     "go depth 6",
     "",
     true,
     true},
};

class BookGo : public BookSession, public ::testing::WithParamInterface<GoCase> {};

TEST_P(BookGo, BookAnswersOnlyWhereItShould) {
  const GoCase& c = GetParam();
  BookEngine engine;
  use_book(engine);
  for (const std::string& line : c.options) engine.send(line);
  engine.send(std::string("position fen ") + QUEEN_HANGS);
  const Reply reply = engine.search(c.go, c.follow_up);

  if (*c.follow_up) {
    EXPECT_TRUE(reply.held_back) << reply.bestmove;
  }
  if (c.from_book) {
    expect_book_answer(reply, BOOK_MOVE);
  } else {
    EXPECT_EQ(reply.move(), SEARCH_MOVE) << reply.bestmove;
    EXPECT_FALSE(reply.info.empty());
  }
  if (BookEngine::can_list_descriptors()) {
    EXPECT_EQ(engine.holds_open(book), c.probed);
  }
  expect_clean_exit(engine);
}

INSTANTIATE_TEST_SUITE_P(Rows, BookGo, ::testing::ValuesIn(GO_CASES),
                         [](const ::testing::TestParamInfo<GoCase>& row) {
                           return std::string(row.param.name);
                         });

// ---------------------------------------------------------------------------------------
// A book answer skips the table and line set-up; what was set for them reaches the next
// searched move. The change is sent while a book-answered ponder search is parked, where the
// command loop leaves it to the driver, and one more book answer follows before the search.

struct DeferredCase {
  const char* name;
  const char* change;
  // Options of a fresh engine whose count the searched move must repeat, node for node;
  // nullptr where the table stays warm and no fresh count applies.
  const char* fresh_options;
  const char* info_word;  // a word the searched move's "info" lines must show, or ""
};

void PrintTo(const DeferredCase& c, std::ostream* os) { *os << c.name; }

const DeferredCase DEFERRED_CASES[] = {
    {"clear_hash", "setoption name Clear Hash", "", ""},
    {"hash_size", "setoption name Hash value 64", "setoption name Hash value 64", ""},
    {"multi_pv", "setoption name MultiPV value 3", nullptr, "multipv 3"},
};

class BookDeferred : public BookSession, public ::testing::WithParamInterface<DeferredCase> {};

TEST_P(BookDeferred, OptionsSetBeforeABookAnswerTakeEffectAtTheNextSearch) {
  const DeferredCase& c = GetParam();
  const std::string counted = std::string("position fen ") + ITALIAN;
  BookEngine engine;
  use_book(engine);
  engine.send(counted);
  const long long cold = last_node_count(engine.search(COUNTED_SEARCH));
  engine.send(counted);
  const long long warm = last_node_count(engine.search(COUNTED_SEARCH));
  ASSERT_GT(cold, 0);
  ASSERT_NE(cold, warm) << "the table must change the count for this test to see a clear";

  engine.send(std::string("position fen ") + QUEEN_HANGS);
  engine.send("go ponder wtime 60000 btime 60000");
  engine.send(c.change);
  expect_book_answer(engine.search("ponderhit"), BOOK_MOVE);
  expect_book_answer(engine.search("go depth 6"), BOOK_MOVE);
  if (HasFailure()) return;

  engine.send(counted);
  const Reply searched = engine.search(COUNTED_SEARCH);
  if (c.fresh_options) {
    BookEngine fresh;
    if (*c.fresh_options) fresh.send(c.fresh_options);
    fresh.send(counted);
    EXPECT_EQ(last_node_count(searched), last_node_count(fresh.search(COUNTED_SEARCH)));
    expect_clean_exit(fresh);
  }
  if (*c.info_word) {
    bool shown = false;
    for (const std::string& line : searched.info) shown |= line.find(c.info_word) != line.npos;
    EXPECT_TRUE(shown) << c.info_word;
  }
  expect_clean_exit(engine);
}

INSTANTIATE_TEST_SUITE_P(Rows, BookDeferred, ::testing::ValuesIn(DEFERRED_CASES),
                         [](const ::testing::TestParamInfo<DeferredCase>& row) {
                           return std::string(row.param.name);
                         });

// ---------------------------------------------------------------------------------------
// Book moves of every kind as "bestmove": castling in both notations, a knight promotion.

struct KindCase {
  const char* name;
  const char* fen;
  bool chess960;
  const char* book_move;  // as "bestmove" writes it
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

const KindCase KIND_CASES[] = {
    {"long_castling", CASTLING, false, "e1c1"},
    {"long_castling_in_chess960_mode", CASTLING, true, "e1a1"},
    {"chess960_king_beside_its_rook", KING_BESIDE_ROOK, true, "b1a1"},
    {"knight_promotion", KNIGHT_PROMOTES, false, "a7a8n"},
};

class BookMoveKind : public BookSession, public ::testing::WithParamInterface<KindCase> {};

TEST_P(BookMoveKind, BestmoveCarriesTheBookMove) {
  const KindCase& c = GetParam();
  BookEngine engine;
  use_book(engine);
  if (c.chess960) engine.send("setoption name UCI_Chess960 value true");
  engine.send(std::string("position fen ") + c.fen);
  const Reply reply = engine.search("go depth 6");
  expect_book_answer(reply, c.book_move);
  expect_clean_exit(engine);
}

INSTANTIATE_TEST_SUITE_P(Rows, BookMoveKind, ::testing::ValuesIn(KIND_CASES),
                         [](const ::testing::TestParamInfo<KindCase>& row) {
                           return std::string(row.param.name);
                         });

// ---------------------------------------------------------------------------------------
// Self-play with a real book (Debian's gnuchess-book): the engine answers from the book
// exactly where the book holds a legal move for the position, with a move the book lists,
// searches everywhere else, and plays legal moves to the end of the game. This book holds
// whole games: a line may stay in it for fifty plies and more, even through a repetition, so
// the game is played until it leaves the book and goes on, or is drawn.

const char* const REAL_BOOK = "/usr/share/games/gnuchess/book.bin";
const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr int GAME_PLIES = 160;
constexpr int REPETITION_DRAW = 3;
constexpr int FIFTY_MOVE_PLIES = 100;

TEST(RealBookGame, SelfPlayLeavesTheBookAndStaysLegal) {
  if (!std::ifstream(REAL_BOOK)) GTEST_SKIP() << REAL_BOOK << " is not installed";
  std::multimap<Key, uint16_t> listed;
  for (const BookEntry& e : read_book_entries(REAL_BOOK))
    if (e.weight > 0) listed.emplace(e.key, e.move);

  BookEngine engine;
  engine.send(std::string("setoption name Book File value ") + REAL_BOOK);
  Position pos;
  pos.set_from_fen(START_FEN, false);
  std::deque<PositionState> states;
  std::string moves;
  std::map<Key, int> seen{{polyglot_key(pos), 1}};  // each position's count, for repetitions
  int first_searched_ply = -1;
  bool drawn = false;
  for (int ply = 0; ply < GAME_PLIES && !drawn; ++ply) {
    SCOPED_TRACE("ply " + std::to_string(ply) + " after:" + moves);
    std::vector<Move> book_moves;
    bool every_entry_legal = true;
    const auto [first, last] = listed.equal_range(polyglot_key(pos));
    for (auto e = first; e != last; ++e) {
      const Move m = decode_book_move(pos, e->second);
      every_entry_legal &= m != NO_MOVE;
      if (m != NO_MOVE) book_moves.push_back(m);
    }

    engine.send("position startpos moves" + moves);
    const Reply reply = engine.search("go depth 5");
    ASSERT_FALSE(reply.bestmove.empty());
    if (LegalMoves(pos).size() == 0) {
      EXPECT_EQ(reply.move(), "(none)");
      break;
    }
    const Move played = parse_uci_move(pos, reply.move());
    ASSERT_NE(played, NO_MOVE) << reply.bestmove;

    // A probe that draws an entry whose move is not legal here finds nothing, so only a
    // position whose entries are all legal must be answered from the book.
    const bool from_book = reply.info.empty();
    if (every_entry_legal) {
      EXPECT_EQ(from_book, !book_moves.empty());
    }
    if (ply == 0) {
      EXPECT_TRUE(from_book) << "the start position is in every book";
    }
    if (from_book) {
      EXPECT_NE(std::find(book_moves.begin(), book_moves.end(), played), book_moves.end());
    } else if (first_searched_ply < 0) {
      first_searched_ply = ply;
    }
    moves += " " + reply.move();
    states.emplace_back();
    pos.make_move(played, states.back());
    drawn = ++seen[polyglot_key(pos)] == REPETITION_DRAW || pos.rule50() >= FIFTY_MOVE_PLIES;
  }
  EXPECT_TRUE(first_searched_ply > 0 || drawn) << "every move came from the book:" << moves;
  expect_clean_exit(engine);
}

}  // namespace
