// Main, quiescence and split-point search: a fail-soft principal-variation alpha-beta search
// in half-ply depths, with the root node as a variant of the principal-variation node.
#pragma once

#include <cstdint>

#include "core/types.h"

class Position;
struct SplitPoint;
struct SearchThread;

// The node kinds; the numbers are those a split point records.
enum NodeType : int { NODE_ROOT = 0, NODE_PV = 1, NODE_NON_PV = 2 };

// The root searches in frame 1 (ply 1); frame 0 is the sentinel parent of the root. A node
// at the ply limit (ply 101) still clears the two frames after its own before it returns,
// so an array has room for frames 0 to PLY_LIMIT + 3.
constexpr int ROOT_FRAME = 1;
constexpr int FRAME_COUNT = PLY_LIMIT + 4;

// One ply of the search. Frame i serves the node at ply i; a node reads its parent's frame
// and writes its own and the next two.
struct SearchFrame {
  SplitPoint* split_point;  // in a split-point search, the split node's private frame
  int ply;
  Move current_move;   // NULL_MOVE during the null-move test
  Move excluded_move;  // excluded while testing whether the table move is singular
  Move best_move;
  Move killers[2];  // the two latest quiet cut-off moves at this ply
  Depth reduction;  // late-move reduction of the move being searched
  Value eval;       // static evaluation, VALUE_NONE in check
  Value eval_margin;
  bool no_null_move;  // forbids the null move, the static null-move cut and ProbCut
};

// The searches. Preconditions: alpha < beta; null-window nodes have alpha = beta - 1; the
// main search needs depth >= one ply (2), the quiescence search depth <= 0. The position is
// unchanged on return. A stopped search returns a value that must be ignored.
Value search_root(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth);
Value search_pv(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth);
Value search_null_window(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth);
Value quiesce_pv(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth);
Value quiesce_null_window(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth);

// The search a thread runs at its active split point: takes the split node's remaining
// moves from the shared selector and merges its results into the split point.
void split_point_search(SearchThread& thread);

// Set before the search starts. Node limit of "go nodes": 0 for none; the search raises
// stop once the nodes of all its threads reach it. With watch_deadline every thread also
// looks at the clock's deadline itself (a move time or the hard limit of a clock), so
// that the deadline holds when the timer cannot get a processor. Both are checked every
// thousand nodes or so.
void set_search_checks(uint64_t nodes, bool watch_deadline);
// Forgets every thread's node count of the previous search.
void reset_node_counts();
// Nodes searched so far by all threads of the running search, as counted for the limit.
uint64_t counted_nodes();
