// Opening book: a reader of Polyglot book files that answers a position with one of its
// book moves, chosen at random in proportion to the entries' weights.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "core/random.h"
#include "core/types.h"

class Position;

// A book file is a header-less run of 16-byte entries sorted by key, every field big-endian:
// key (8 bytes), move (2), weight (2), learning data (4, ignored). A trailing partial entry
// is ignored.
constexpr int BOOK_ENTRY_SIZE = 16;

struct BookEntry {
  Key key;
  uint16_t move;
  uint16_t weight;
  uint32_t learn;
};

// Book move field: bits 0-5 destination, 6-11 origin (a1 = 0), 12-14 promotion piece
// (0 none, 1 knight, 2 bishop, 3 rook, 4 queen). Castling is the king moving onto its own
// rook's square, as the engine codes it. Returns the legal move of the position the field
// stands for, or NO_MOVE (also for a promotion piece on a move that is no promotion, none on a
// move that is one, or a piece number above 4).
Move decode_book_move(const Position& pos, uint16_t book_move);

// One book file kept open between probes and reopened only when the name changes. The
// generator belongs to the book; construction advances it by a clock-dependent number of
// draws (0 to 9999) so that separate runs choose differently.
struct Book {
  std::ifstream file;
  RandomGenerator random;
  std::string file_name;  // the open file's name; empty while no file is open
  uint64_t entry_count;

  Book();

  // A legal book move for the position from the named book, or NO_MOVE when the file cannot
  // be used or has nothing for the position. The name is opened as given (relative to the
  // working directory); anything but a regular file counts as missing, silently. A file whose
  // size cannot be read gives NO_MOVE and one "info string" line on standard output.
  // pick_best also takes every entry whose weight equals the heaviest seen so far, so an
  // entry heavier than all before it is always taken; a later lighter one may still win its
  // draw. Entries of weight 0 are never chosen.
  Move probe(const Position& pos, const std::string& name, bool pick_best);
};

// Probes the process-wide book, created on the first call. For the search driver, which
// passes the root position, the "Book File" option's text and the "Best Book Move" option,
// and uses the move only when it is one of its root moves.
Move find_book_move(const Position& pos, const std::string& file_name, bool pick_best);
