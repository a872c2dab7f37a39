// Perft: counts the leaf nodes of the legal move tree, with bulk counting at the last ply.
#include "bench/perft.h"

#include "movegen/movegen.h"
#include "position/position.h"

int64_t perft(Position& pos, Depth depth) {
  // 1. One ply to go: every legal move is a leaf, so the number of legal moves is the count.
  //    A depth below one ply (never passed by the callers) counts the same way rather than
  //    recursing without end.
  if (depth <= DEPTH_PER_PLY) return count_legal_moves(pos);

  // 2. The legal moves of the node.
  ScoredMove list[MOVE_LIST_SIZE];
  ScoredMove* const last = generate_moves(pos, GEN_LEGAL, list);

  // 3. Deeper: play each move, count its subtree and take it back.
  const CheckContext ctx = pos.make_check_context();
  PositionState st;
  int64_t leaves = 0;
  for (const ScoredMove* it = list; it != last; ++it) {
    pos.make_move(it->move, st, ctx, pos.gives_check(it->move, ctx));
    leaves += perft(pos, depth - DEPTH_PER_PLY);
    pos.unmake_move(it->move);
  }
  return leaves;
}
