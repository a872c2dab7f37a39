// Move notation: UCI coordinate text in and out, and standard algebraic notation (SAN).
#pragma once

#include <string>

#include "core/types.h"

class Position;

// "(none)" for NO_MOVE, "0000" for NULL_MOVE; castling as king-takes-rook in Chess960 mode,
// as the king's two-square step otherwise.
std::string uci_move_text(Move m, bool chess960);

// The legal move whose UCI text equals the text exactly, else NO_MOVE.
Move parse_uci_move(const Position& pos, const std::string& text);

// SAN of a legal move, with disambiguation and a check or mate suffix. The position is used
// for a make/unmake inside and is unchanged on return.
std::string san_move_text(Position& pos, Move m);
