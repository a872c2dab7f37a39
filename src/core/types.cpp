// Core types: the text form of a square.
#include "core/types.h"

std::string square_name(Square s) {
  return std::string{static_cast<char>('a' + file_of(s)), static_cast<char>('1' + rank_of(s))};
}
