// Test helper: the FEN of a board written as 64 letters, a1 first, '.' for an empty square,
// with no castling rights and no en-passant square.
#pragma once

#include <string>

#include "core/types.h"

inline std::string board_fen(const std::string& board, bool white_to_move) {
  std::string fen;
  for (Rank r = RANK_8; r >= RANK_1; --r) {
    int empty = 0;
    for (File f = FILE_A; f <= FILE_H; ++f) {
      const char c = board[make_square(f, r)];
      if (c == '.') {
        ++empty;
        continue;
      }
      if (empty) fen += std::to_string(empty);
      empty = 0;
      fen += c;
    }
    if (empty) fen += std::to_string(empty);
    if (r > RANK_1) fen += '/';
  }
  return fen + (white_to_move ? " w - - 0 1" : " b - - 0 1");
}
