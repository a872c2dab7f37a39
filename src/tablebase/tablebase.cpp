// Endgame tablebases: screening and opening the table folders, the probe options of a search,
// and the two probes (win/draw/loss in the search, distance to zeroing at the root).
#include "tablebase/tablebase.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "core/bitboard.h"
#include "core/options.h"
#include "core/output.h"
#include "movegen/movegen.h"
#include "position/position.h"

#ifdef HALCYRA_SYZYGY
#include <tbprobe.h>
#endif

TablebaseSearch TablebaseInSearch;
std::atomic<uint64_t> TablebaseHits{0};

namespace {

#ifdef HALCYRA_SYZYGY

// Folders in "SyzygyPath" are separated as in the system's own search paths.
#ifdef _WIN32
constexpr char FOLDER_SEPARATOR = ';';
#else
constexpr char FOLDER_SEPARATOR = ':';
#endif

// The value that means "no tables", as the option declares it.
const char* const NO_PATH = "<empty>";
constexpr int MAX_TABLE_PIECES = 7;
// The folders not found are named in the line up to this many characters.
constexpr size_t MISSING_TEXT_LIMIT = 200;
// Every table file begins with one of two four-byte marks, and the library takes only files
// whose length leaves this remainder: anything else is not a whole table file.
constexpr unsigned char WDL_MARK[4] = {0x71, 0xE8, 0x23, 0x5D};
constexpr unsigned char DTZ_MARK[4] = {0xD7, 0x66, 0x0C, 0xA5};
constexpr uintmax_t TABLE_LENGTH_BLOCK = 64;
constexpr uintmax_t TABLE_LENGTH_REMAINDER = 16;

#endif

// Loading state. Written under LoadLock by the command thread (a new path, a search start)
// and by the search's thread 0 at a search's end; the search threads read only Largest,
// which changes only while no search runs.
std::mutex LoadLock;
bool SearchActive = false;
std::atomic<int> Largest{0};

#ifdef HALCYRA_SYZYGY

// A path set while a search runs, opened when it ends.
bool PathWaiting = false;
std::string WaitingPath;

// The tables found in the usable folders of a path, or the reason to refuse it.
struct PathScreen {
  std::vector<std::string> folders;  // existing folders, in the order given
  std::vector<std::string> missing;  // named but no folder
  std::set<std::string> wdl, dtz;    // materials found, each counted once
  int most_pieces = 0;
  std::string damaged;  // the first table file that is not whole; refuses the path
};

// Whether name is a table file ("KRPvKR.rtbw"): a king and up to five men each side, seven
// pieces at most. Sets the material, its piece count and whether it is the WDL half.
bool table_file_name(const std::string& name, std::string& material, int& pieces, bool& wdl) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = name.substr(dot + 1);
  if (ext != "rtbw" && ext != "rtbz") return false;
  material = name.substr(0, dot);
  const size_t v = material.find('v');
  if (v == std::string::npos || material.find('v', v + 1) != std::string::npos) return false;
  const std::string sides[2] = {material.substr(0, v), material.substr(v + 1)};
  for (const std::string& side : sides) {
    if (side.empty() || side[0] != 'K') return false;
    if (side.find_first_not_of("QRBNP", 1) != std::string::npos) return false;
  }
  pieces = static_cast<int>(material.size()) - 1;
  wdl = ext == "rtbw";
  return pieces >= 3 && pieces <= MAX_TABLE_PIECES;
}

bool is_whole_table_file(const std::filesystem::path& file, bool wdl) {
  std::error_code ec;
  const uintmax_t length = std::filesystem::file_size(file, ec);
  if (ec || length % TABLE_LENGTH_BLOCK != TABLE_LENGTH_REMAINDER) return false;
  std::ifstream in(file, std::ios::binary);
  unsigned char mark[4] = {};
  if (!in.read(reinterpret_cast<char*>(mark), sizeof mark)) return false;
  return std::equal(mark, mark + 4, wdl ? WDL_MARK : DTZ_MARK);
}

void screen_folder(const std::string& folder, PathScreen& screen) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec) || ec) {
    screen.missing.push_back(folder);
    return;
  }
  screen.folders.push_back(folder);
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string material;
    int pieces = 0;
    bool wdl = false;
    if (!table_file_name(it->path().filename().string(), material, pieces, wdl)) continue;
    if (!is_whole_table_file(it->path(), wdl)) {
      if (screen.damaged.empty()) screen.damaged = it->path().string();
      continue;
    }
    (wdl ? screen.wdl : screen.dtz).insert(material);
    screen.most_pieces = std::max(screen.most_pieces, pieces);
  }
}

PathScreen screen_path(const std::string& path) {
  PathScreen screen;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(FOLDER_SEPARATOR, start);
    if (end == std::string::npos) end = path.size();
    const std::string folder = path.substr(start, end - start);
    if (!folder.empty()) screen_folder(folder, screen);
    start = end + 1;
  }
  return screen;
}

std::string joined(const std::vector<std::string>& folders) {
  std::string text;
  for (const std::string& f : folders)
    text += (text.empty() ? "" : std::string(1, FOLDER_SEPARATOR)) + f;
  return text;
}

// The library's own release cannot be followed by a new opening, and a second release
// crashes it; opening the empty path frees the old tables instead. Nothing is probed while
// Largest is 0, whatever the library still believes it holds.
bool LibraryOpened = false;

void release_tables() {
  Largest = 0;
  if (LibraryOpened) tb_init("");
  LibraryOpened = false;
}

// Opens the tables of a path that passed the screen; the line that says what was found.
std::string open_tables(const PathScreen& screen) {
  release_tables();
  if (screen.wdl.empty() && screen.dtz.empty()) return "no tables found";
  LibraryOpened = true;
  if (!tb_init(joined(screen.folders).c_str())) {
    release_tables();
    return "the tables could not be opened";
  }
  Largest = static_cast<int>(std::min<unsigned>(TB_LARGEST, MAX_TABLE_PIECES));
  return "found " + std::to_string(screen.wdl.size()) + " WDL and " +
         std::to_string(screen.dtz.size()) + " DTZ tables of up to " +
         std::to_string(Largest.load()) + " pieces";
}

// The path in force from now, with the line to print ("" when there is nothing to say).
std::string load_path(const std::string& path) {
  if (path == NO_PATH) {
    const bool had = Largest.load() > 0;
    release_tables();
    return had ? "info string Syzygy tables released" : "";
  }
  const PathScreen screen = screen_path(path);
  std::string line = "info string Syzygy: ";
  if (!screen.damaged.empty())
    return line + screen.damaged + " is no whole table file; path not loaded, " +
           (Largest.load() > 0 ? "the previous tables kept" : "no tables in use");
  if (!screen.missing.empty())
    line += std::to_string(screen.missing.size()) +
            (screen.missing.size() == 1 ? " named folder" : " named folders") + " not found (" +
            joined(screen.missing).substr(0, MISSING_TEXT_LIMIT) + "); ";
  return line + open_tables(screen);
}

// Fathom's square numbering (a1 = 0 .. h8 = 63) and colours are the engine's own.
struct TableBoards {
  uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
  unsigned ep;
  bool white_to_move;
};

TableBoards boards_of(const Position& pos) {
  return {pos.color_pieces(WHITE),
          pos.color_pieces(BLACK),
          pos.type_pieces(KING),
          pos.type_pieces(QUEEN),
          pos.type_pieces(ROOK),
          pos.type_pieces(BISHOP),
          pos.type_pieces(KNIGHT),
          pos.type_pieces(PAWN),
          pos.ep_square() == NO_SQUARE ? 0u : unsigned(pos.ep_square()),
          pos.side() == WHITE};
}

bool same_move(unsigned result, Move m) {
  if (TB_GET_FROM(result) != unsigned(from_square(m)) ||
      TB_GET_TO(result) != unsigned(to_square(m)))
    return false;
  const unsigned promotes = TB_GET_PROMOTES(result);
  if (kind_of(m) != PROMOTION) return promotes == TB_PROMOTES_NONE;
  // The library counts promotions queen 1 .. knight 4.
  return promotes == unsigned(QUEEN - promotion_type(m) + TB_PROMOTES_QUEEN);
}

#endif

}  // namespace

bool tablebases_supported() {
#ifdef HALCYRA_SYZYGY
  return true;
#else
  return false;
#endif
}

int tablebase_largest() { return Largest.load(std::memory_order_relaxed); }

void tablebase_path_changed(const std::string& path, std::ostream& out) {
#ifdef HALCYRA_SYZYGY
  std::lock_guard<std::mutex> held(LoadLock);
  if (SearchActive) {
    PathWaiting = true;
    WaitingPath = path;
    return;
  }
  const std::string line = load_path(path);
  if (!line.empty()) write_line(out, line);
#else
  (void)path;
  (void)out;
#endif
}

void tablebase_search_begins() {
  std::lock_guard<std::mutex> held(LoadLock);
  SearchActive = true;
  TablebaseHits = 0;
  TablebaseInSearch = TablebaseSearch{};
  if (!tablebases_supported() || Largest.load() == 0) return;
  TablebaseInSearch.probe_limit = std::min(option_value(OPTION_SYZYGY_PROBE_LIMIT), Largest.load());
  TablebaseInSearch.probe_depth = option_value(OPTION_SYZYGY_PROBE_DEPTH) * DEPTH_PER_PLY;
  TablebaseInSearch.fifty_move_rule = option_value(OPTION_SYZYGY_50_MOVE_RULE) != 0;
}

void tablebase_search_ends(std::ostream& out) {
  std::lock_guard<std::mutex> held(LoadLock);
  SearchActive = false;
#ifdef HALCYRA_SYZYGY
  if (!PathWaiting) return;
  PathWaiting = false;
  const std::string line = load_path(WaitingPath);
  if (!line.empty()) write_line(out, line);
#else
  (void)out;
#endif
}

bool probe_win_draw_loss(const Position& pos, TableResult& result) {
#ifdef HALCYRA_SYZYGY
  if (pos.castling_rights() || popcount(pos.pieces()) > Largest.load(std::memory_order_relaxed))
    return false;
  // The library calls a checkmated side the winner: mates are left to the search.
  if (pos.in_check() && LegalMoves(pos).size() == 0) return false;
  const TableBoards b = boards_of(pos);
  const unsigned wdl = tb_probe_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops,
                                    b.knights, b.pawns, 0, 0, b.ep, b.white_to_move);
  if (wdl == TB_RESULT_FAILED) return false;
  const bool rule = TablebaseInSearch.fifty_move_rule;
  result = wdl == TB_WIN || (wdl == TB_CURSED_WIN && !rule)      ? TABLE_WIN
           : wdl == TB_LOSS || (wdl == TB_BLESSED_LOSS && !rule) ? TABLE_LOSS
                                                                 : TABLE_DRAW;
  return true;
#else
  (void)pos;
  (void)result;
  return false;
#endif
}

bool rank_root_moves(const Position& pos, RootMoveRank* ranks, int count, bool fifty_move_rule) {
#ifdef HALCYRA_SYZYGY
  if (count <= 0 || pos.castling_rights() || popcount(pos.pieces()) > Largest.load()) return false;
  const TableBoards b = boards_of(pos);
  unsigned results[TB_MAX_MOVES];
  const unsigned best =
      tb_probe_root(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns,
                    unsigned(pos.rule50()), 0, b.ep, b.white_to_move, results);
  if (best == TB_RESULT_FAILED) return false;
  std::vector<RootMoveRank> found(count);
  for (int i = 0; i < count; ++i) {
    const unsigned* r = results;
    while (*r != TB_RESULT_FAILED && !same_move(*r, ranks[i].move)) ++r;
    if (*r == TB_RESULT_FAILED) return false;
    int rank = int(TB_GET_WDL(*r));
    if (!fifty_move_rule && rank == ROOT_CURSED_WIN) rank = ROOT_WIN;
    if (!fifty_move_rule && rank == ROOT_BLESSED_LOSS) rank = ROOT_LOSS;
    found[i] = {ranks[i].move, rank, int(TB_GET_DTZ(*r))};
  }
  std::copy(found.begin(), found.end(), ranks);
  return true;
#else
  (void)pos;
  (void)ranks;
  (void)count;
  (void)fifty_move_rule;
  return false;
#endif
}
