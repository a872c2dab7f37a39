// Test helper: Polyglot book files written and read by the tests themselves (16-byte entries,
// every field big-endian, sorted by key), and a fixture with a scratch directory for them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "book/polyglot_book.h"
#include "book/polyglot_key.h"
#include "position/position.h"

// The move field of an entry for a coordinate text such as "e2e4" or "e1h1" (castling is the
// king onto its own rook), with the promotion piece number (1 knight .. 4 queen, up to 7 for
// broken entries) in bits 12-14.
inline uint16_t book_move_field(const std::string& text, int promotion = 0) {
  const int from = (text[0] - 'a') + 8 * (text[1] - '1');
  const int to = (text[2] - 'a') + 8 * (text[3] - '1');
  return static_cast<uint16_t>((promotion << 12) | (from << 6) | to);
}

inline Key book_key(const std::string& fen, bool chess960 = false) {
  Position pos;
  pos.set_from_fen(fen, chess960);
  return polyglot_key(pos);
}

inline BookEntry book_entry(const std::string& fen, const std::string& move, uint16_t weight,
                            int promotion = 0) {
  return BookEntry{book_key(fen), book_move_field(move, promotion), weight, 0};
}

inline std::string book_entry_bytes(const BookEntry& e) {
  std::string bytes;
  for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>(e.key >> shift);
  for (int shift = 8; shift >= 0; shift -= 8) bytes += static_cast<char>(e.move >> shift);
  for (int shift = 8; shift >= 0; shift -= 8) bytes += static_cast<char>(e.weight >> shift);
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(e.learn >> shift);
  return bytes;
}

// Every whole entry of a book file, in file order.
inline std::vector<BookEntry> read_book_entries(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<BookEntry> entries;
  for (size_t at = 0; at + BOOK_ENTRY_SIZE <= bytes.size(); at += BOOK_ENTRY_SIZE) {
    auto field = [&](int offset, int size) {
      uint64_t v = 0;
      for (int i = 0; i < size; ++i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + offset + i]);
      return v;
    };
    entries.push_back({field(0, 8), static_cast<uint16_t>(field(8, 2)),
                       static_cast<uint16_t>(field(10, 2)), static_cast<uint32_t>(field(12, 4))});
  }
  return entries;
}

// Each test writes its books into a fresh directory, removed afterwards.
class BookFiles : public ::testing::Test {
 protected:
  std::filesystem::path dir;

  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir = std::filesystem::temp_directory_path() /
          ("halcyra_book_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(dir, error);
  }

  std::string path(const std::string& file) const { return (dir / file).string(); }

  std::string write_bytes(const std::string& file, const std::string& bytes) const {
    std::ofstream out(path(file), std::ios::binary);
    out << bytes;
    return path(file);
  }

  // Sorted by key as a book maker writes them; entries of one key keep their order.
  std::string write_book(const std::string& file, std::vector<BookEntry> entries) const {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BookEntry& a, const BookEntry& b) { return a.key < b.key; });
    std::string bytes;
    for (const BookEntry& e : entries) bytes += book_entry_bytes(e);
    return write_bytes(file, bytes);
  }
};
