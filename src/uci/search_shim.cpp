// Stand-in for the search driver: answers the first legal move at once.
#include "uci/search_shim.h"

#include <string>

#include "core/output.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "position/position.h"

void begin_search(const Position& pos, const SearchLimits&, const SearchMoves&) {
  const LegalMoves legal(pos);
  const Move best = legal.size() > 0 ? legal.begin()->move : NO_MOVE;
  write_line(search_output(), "bestmove " + uci_move_text(best, pos.is_chess960()));
}

uint64_t last_search_nodes() { return 0; }
bool resize_table(int) { return true; }
void clear_table() {}
