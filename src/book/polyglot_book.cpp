// Opening book: opening and sizing the book file, the binary search for a key, the weighted
// choice among its entries and the translation of the chosen entry into a legal move.
#include "book/polyglot_book.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "book/polyglot_key.h"
#include "core/clock.h"
#include "core/output.h"
#include "movegen/movegen.h"
#include "position/position.h"

namespace {

// The generator skips |clock mod this| draws when the book is created.
constexpr int RANDOM_ADVANCE_SPAN = 10000;

constexpr int BOOK_SQUARE_MASK = 63;
constexpr int BOOK_FROM_SHIFT = 6;
constexpr int BOOK_PROMOTION_SHIFT = 12;
constexpr int BOOK_PROMOTION_MASK = 7;
constexpr int BOOK_PROMOTION_QUEEN = 4;

// Only a regular file is opened: opening a FIFO would wait for a writer, and a directory or
// a device holds no book.
bool names_regular_file(const std::string& name) {
  std::error_code error;
  return !name.empty() && std::filesystem::is_regular_file(name, error);
}

// Opens the named file and counts its entries; on failure no file is left open and the
// stored name stays empty.
void open_book_file(Book& book, const std::string& name) {
  book.file_name.clear();
  book.entry_count = 0;
  if (book.file.is_open()) book.file.close();
  book.file.clear();
  if (!names_regular_file(name)) return;

  book.file.open(name, std::ios::binary);
  if (!book.file.is_open()) return;
  book.file.seekg(0, std::ios::end);
  const std::streamoff size = book.file.tellg();
  if (!book.file || size < 0) {
    write_line(search_output(), "info string Failed to open book file " + name);
    book.file.close();
    return;
  }
  book.entry_count = static_cast<uint64_t>(size) / BOOK_ENTRY_SIZE;
  book.file_name = name;
}

uint64_t read_big_endian(const unsigned char* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// Reads the entry at the stream's position; false at the end of the file or on an error.
bool read_next_entry(std::ifstream& file, BookEntry& entry) {
  unsigned char bytes[BOOK_ENTRY_SIZE];
  if (!file.read(reinterpret_cast<char*>(bytes), BOOK_ENTRY_SIZE)) return false;
  entry.key = read_big_endian(bytes, 8);
  entry.move = static_cast<uint16_t>(read_big_endian(bytes + 8, 2));
  entry.weight = static_cast<uint16_t>(read_big_endian(bytes + 10, 2));
  entry.learn = static_cast<uint32_t>(read_big_endian(bytes + 12, 4));
  return true;
}

bool read_entry(std::ifstream& file, uint64_t index, BookEntry& entry) {
  file.seekg(static_cast<std::streamoff>(index * BOOK_ENTRY_SIZE));
  return file && read_next_entry(file, entry);
}

// Index of the first entry whose key is not below the given key (the last entry when every
// key is below it); the file must hold at least one entry.
uint64_t first_entry_not_below(Book& book, Key key) {
  uint64_t low = 0, high = book.entry_count - 1;
  BookEntry entry;
  while (low < high) {
    const uint64_t mid = low + (high - low) / 2;
    if (!read_entry(book.file, mid, entry)) break;
    if (key <= entry.key)
      high = mid;
    else
      low = mid + 1;
  }
  return low;
}

// Walks the entries of the key from the given index. Each entry of weight w replaces the
// choice with probability w / (sum of the weights so far), so every move ends up chosen in
// proportion to its weight; pick_best also takes an entry as heavy as the heaviest so far.
uint16_t choose_entry(Book& book, Key key, uint64_t first, bool pick_best) {
  uint16_t chosen = 0;
  uint32_t best = 0;
  uint64_t sum = 0;  // 64 bits: a long run of heavy entries must not wrap to 0
  BookEntry entry;
  if (!read_entry(book.file, first, entry)) return 0;
  do {
    if (entry.key != key) break;
    if (entry.weight == 0) continue;
    best = std::max<uint32_t>(best, entry.weight);
    sum += entry.weight;
    const uint32_t r = static_cast<uint32_t>(book.random.next_random());
    if (r % sum < entry.weight || (pick_best && entry.weight == best)) chosen = entry.move;
  } while (read_next_entry(book.file, entry));
  return chosen;
}

}  // namespace

Move decode_book_move(const Position& pos, uint16_t book_move) {
  const Square to = book_move & BOOK_SQUARE_MASK;
  const Square from = (book_move >> BOOK_FROM_SHIFT) & BOOK_SQUARE_MASK;
  const int promotion = (book_move >> BOOK_PROMOTION_SHIFT) & BOOK_PROMOTION_MASK;
  if (promotion > BOOK_PROMOTION_QUEEN) return NO_MOVE;
  for (const ScoredMove& sm : LegalMoves(pos)) {
    const Move m = sm.move;
    if (from_square(m) != from || to_square(m) != to) continue;
    const bool is_promotion = kind_of(m) == PROMOTION;
    if (is_promotion != (promotion != 0)) continue;
    if (is_promotion && promotion_type(m) != KNIGHT + promotion - 1) continue;
    return m;
  }
  return NO_MOVE;
}

Book::Book() : entry_count(0) {
  const int skipped = std::abs(now_ms() % RANDOM_ADVANCE_SPAN);
  for (int i = 0; i < skipped; ++i) random.next_random();
}

Move Book::probe(const Position& pos, const std::string& name, bool pick_best) {
  if (name != file_name) open_book_file(*this, name);
  if (!file.is_open() || entry_count == 0) return NO_MOVE;

  // A read past the last entry in an earlier probe left the stream failed; without this
  // every later probe of the same file would find nothing.
  file.clear();
  const Key key = polyglot_key(pos);
  const uint16_t chosen = choose_entry(*this, key, first_entry_not_below(*this, key), pick_best);
  return chosen ? decode_book_move(pos, chosen) : NO_MOVE;
}

Move find_book_move(const Position& pos, const std::string& file_name, bool pick_best) {
  static Book book;
  return book.probe(pos, file_name, pick_best);
}
