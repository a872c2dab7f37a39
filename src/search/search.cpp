// Main, quiescence and split-point search. The node code is templated on the node type;
// the move loop is shared by a node searched alone and by every thread at a split point.
#include "search/search.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/output.h"
#include "eval/evaluate.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "position/position.h"
#include "search/history.h"
#include "search/move_selector.h"
#include "search/root.h"
#include "search/search_tables.h"
#include "search/time_manager.h"
#include "search/transposition_table.h"
#include "tablebase/tablebase.h"
#include "threads/thread_pool.h"

namespace {

// Depths are in half-plies.
constexpr Depth RAZORING_DEPTH = 8;  // razoring and the static null-move cut below this
constexpr Depth NULL_MOVE_DEPTH = 3;
constexpr Depth NULL_VERIFICATION_DEPTH = 12;  // a null-move cut-off is verified from here
constexpr Depth NULL_EXTRA_REDUCTION_DEPTH = 10;
constexpr Depth THREAT_CHECK_DEPTH = 10;  // a threat caused by a reduced move: re-search
constexpr Depth PROBCUT_DEPTH = RAZORING_DEPTH + 2;
constexpr Depth PROBCUT_REDUCTION = 8;
constexpr Value PROBCUT_MARGIN = 200;
// A table value holds whatever the depth: it is stored as if searched this much deeper.
constexpr Depth TABLEBASE_DEPTH_BONUS = 6 * DEPTH_PER_PLY;
constexpr Depth PV_DEEPENING_DEPTH = 10;
constexpr Depth NON_PV_DEEPENING_DEPTH = 16;
constexpr Value INNER_DEEPENING_MARGIN = 256;
constexpr Depth PV_SINGULAR_DEPTH = 12;
constexpr Depth NON_PV_SINGULAR_DEPTH = 16;
constexpr Depth SINGULAR_TABLE_DEPTH_MARGIN = 6;
constexpr Depth REDUCTION_MIN_DEPTH = 7;
constexpr Depth EXCHANGE_PRUNING_DEPTH = 4;
constexpr Depth ONE_PLY = DEPTH_PER_PLY;
constexpr Depth DANGEROUS_EXTENSION = 2;
constexpr Depth CHECK_EXTENSION = 1;

// Quiescence search.
constexpr Value QUIESCE_FUTILITY_MARGIN = 128;
constexpr Value QUIET_CHECK_MARGIN = 49;  // a quarter pawn
// How far below beta a quiescence node's guessed evaluation must lie to be unlikely to
// stand pat.
constexpr Value STAND_PAT_GUESS_MARGIN = 50;
constexpr Value ENOUGH_MATERIAL = ROOK_VALUE_MG;
// No pawns and less than this much material in all: at most one minor piece, no mate.
constexpr Value MATING_MATERIAL = 837;
constexpr int FIFTY_MOVE_PLIES = 100;

// Root move lines after this long.
constexpr int64_t CURRMOVE_DELAY_MS = 2000;
// With this many threads or more, while a thread is idle, nodes this much shallower than
// "Min Split Depth" are shared after their first move too. Threads fall idle mostly at the
// tail of a split point whose last moves are still being searched, and the busy threads
// then mostly stand at such nodes, below every node that could be shared. With fewer
// threads an idle thread soon finds a deeper node to join, and the extra splits only cost
// nodes.
constexpr Depth IDLE_SPLIT_BELOW_MIN_SPLIT = ONE_PLY;
constexpr int IDLE_SPLIT_THREADS = 5;

// The node limit and the clock's deadline are checked once a thread has counted this many
// more nodes (about half a millisecond).
constexpr int64_t NODE_CHECK_INTERVAL = 1024;

// Per-thread node accounting for "go nodes": each thread adds what its positions made
// since it last looked. One cache line per thread, written only by its owner.
struct alignas(64) NodeAccount {
  std::atomic<uint64_t> counted{0};
  uint64_t last_seen = 0;  // node count of the position searched now, when last looked
  int64_t until_check = NODE_CHECK_INTERVAL;
};

NodeAccount Accounts[MAX_SEARCH_THREADS];
std::atomic<uint64_t> NodeLimit{0};
std::atomic<bool> DeadlineWatched{false};  // a search with a move time or a clock
std::atomic<bool> NodesCounted{false};     // either of the two: the nodes are counted

uint64_t total_counted() {
  uint64_t total = 0;
  for (const NodeAccount& a : Accounts) total += a.counted.load(std::memory_order_relaxed);
  return total;
}

void count_nodes(const Position& pos) {
  NodeAccount& a = Accounts[pos.thread()];
  const uint64_t delta = pos.nodes - a.last_seen;
  a.last_seen = pos.nodes;
  a.counted.store(a.counted.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
  a.until_check -= static_cast<int64_t>(delta);
  if (a.until_check > 0) return;
  a.until_check = NODE_CHECK_INTERVAL;
  if (DeadlineWatched.load(std::memory_order_relaxed)) poll_deadline();
  // Like the clock, the node limit lets the first iteration finish.
  const uint64_t limit = NodeLimit.load(std::memory_order_relaxed);
  if (limit && total_counted() >= limit &&
      Clock.first_iteration_done.load(std::memory_order_relaxed) && !Signals.stop)
    request_stop(STOP_LIMIT_REACHED);
}

// The node-limit bookkeeping skips the jump of a split: the split point adds to the master's
// position the nodes that every thread there has counted already. Only the jump is skipped:
// the master's own nodes since its last count, and all of them after a refused split, still
// count.
void skip_split_nodes(const Position& pos, uint64_t jump) {
  Accounts[pos.thread()].last_seen += jump;
}

// One copy of each node function: a copy specialised for one constant argument (the
// quiescence search entered at depth 0) doubles the hot code that the instruction cache
// must hold, for the saving of one register.
#if defined(__GNUC__) && !defined(__clang__)
#define NODE_FUNCTION __attribute__((noclone))
#else
#define NODE_FUNCTION
#endif

// Rare steps of a node (ProbCut, internal deepening, the singular test, the endgame tables,
// the fifty-move test in check) live out of line: the node functions are entered at every
// node, and what the instruction cache holds of them should be the steps that run there.
// Steps that run at a minority of nodes stay out of line too, without the cold marking.
#if defined(__GNUC__)
#define RARE_STEP __attribute__((noinline, cold))
#define MINOR_STEP __attribute__((noinline))
#else
#define RARE_STEP
#define MINOR_STEP
#endif

template <NodeType NT>
NODE_FUNCTION Value search(Position& pos, SearchFrame* fr, Value alpha, Value beta, Depth depth);
template <NodeType NT>
NODE_FUNCTION Value quiesce(Position& pos, SearchFrame* fr, Value alpha, Value beta, Depth depth);

// The state a node's move loop shares with its set-up and its closing steps; at a split
// point each thread has its own copy, filled from the split point.
struct MoveLoop {
  MoveSelector* selector;
  SplitPoint* split_point;
  CheckContext ctx;
  Value alpha, beta, best_value;
  Value optimistic_eval;  // static evaluation plus its margin
  Value table_value;      // the entry's value, for the singular-extension test
  Depth depth;
  Move table_move, excluded_move, threat_move;
  int move_count;
  int quiet_count;
  bool in_check;
  bool singular_candidate;
  Move quiets[MOVE_LIST_SIZE];  // quiet moves made at this node, in search order
};

// Starts loading the table entry of the position after the table move, which is searched
// first: asked for as soon as the node knows it, the entry has time to arrive. A move from
// a colliding entry may not fit the board; one without a piece on its origin square is
// left alone, any other only costs a wasted load.
inline void prefetch_table_move_child(const Position& pos, Move table_move) {
  if (table_move != NO_MOVE && pos.moved_piece(table_move) != NO_PIECE)
    Transpositions.prefetch(pos.key_after(table_move));
}

// The key after the null move: the other side to move and no en-passant square.
inline Key key_after_null_move(const Position& pos) {
  const Key k = pos.key() ^ ZobristSide;
  return pos.ep_square() == NO_SQUARE ? k : k ^ ZobristEp[pos.ep_square()];
}

// In check, the fifty-move rule draws only when the side to move is not mated.
RARE_STEP bool has_legal_evasion(const Position& pos) { return LegalMoves(pos).size() > 0; }

bool drawn_by_material_or_fifty_moves(const Position& pos) {
  if (!pos.type_pieces(PAWN) &&
      pos.non_pawn_material(WHITE) + pos.non_pawn_material(BLACK) < MATING_MATERIAL)
    return true;
  return pos.rule50() >= FIFTY_MOVE_PLIES && (!pos.in_check() || has_legal_evasion(pos));
}

bool is_passed_pawn_push(const Position& pos, Move m) {
  const Color us = pos.side();
  return type_of(pos.moved_piece(m)) == PAWN &&
         !(PassedPawnSpan[us][to_square(m)] & pos.pieces(opponent(us), PAWN));
}

// A pawn move to the seventh rank or one that makes a passed pawn, or a capture of the last
// piece that enters a pawn ending.
inline bool is_critical(const Position& pos, Move m, bool is_tactical) {
  const Color us = pos.side();
  const Square to = to_square(m);
  if (type_of(pos.moved_piece(m)) == PAWN &&
      (rank_of(to) == relative_rank(us, RANK_7) ||
       !(PassedPawnSpan[us][to] & pos.pieces(opponent(us), PAWN))))
    return true;
  const Piece victim = pos.piece_on(to);
  return is_tactical && victim != NO_PIECE && type_of(victim) != PAWN && kind_of(m) == NORMAL &&
         MgPieceValue[victim] == pos.non_pawn_material(WHITE) + pos.non_pawn_material(BLACK);
}

// After a failed null move: is the threat m2 (the reply found to the null move) a
// consequence of m1, the reduced move that led here?
RARE_STEP bool threat_follows_move(const Position& pos, Move m1, Move m2) {
  const Square f1 = from_square(m1), t1 = to_square(m1);
  const Square f2 = from_square(m2), t2 = to_square(m2);
  // 1. The moved piece threatens again, or 2. the threat goes to the square it vacated.
  if (f2 == t1 || t2 == f1) return true;
  // 3. The move opened the threatening slider's path.
  if (is_slider(pos.piece_on(f2)) && (Between[f2][t2] & SquareMask[f1])) return true;
  // 4. The moved piece now defends the threatened square... or attacks it.
  const Piece p = pos.piece_on(t1);
  if (p == NO_PIECE) return false;  // a castling move's king-takes-rook square
  if (pos.piece_attacks(p, t1, pos.pieces()) & SquareMask[t2]) return true;
  // 5. The threat is a discovered check by the moved slider.
  const Square ksq = pos.king_square(pos.side());
  return is_slider(p) && (Between[t1][ksq] & SquareMask[f2]) &&
         (pos.piece_attacks(p, t1, pos.pieces() ^ SquareMask[f2]) & SquareMask[ksq]);
}

// Whether quiet move m answers the threat found by the null move, so that move-count
// pruning must not skip it.
bool move_meets_threat(const Position& pos, Move m, Move threat) {
  const Square tf = from_square(threat), tt = to_square(threat);
  // 1. The threatened piece moves away.
  if (from_square(m) == tt) return true;
  // 2. The move defends the square of a threatened capture that would not be a fair trade.
  const Piece attacker = pos.piece_on(tf), victim = pos.piece_on(tt);
  if (pos.is_capture(threat) &&
      (MgPieceValue[attacker] >= MgPieceValue[victim] || type_of(attacker) == KING) &&
      pos.move_attacks(m, tt))
    return true;
  // 3. A safe interposition on the threatening slider's path.
  return is_slider(attacker) && (Between[tf][tt] & SquareMask[to_square(m)]) &&
         pos.static_exchange_sign(m) >= 0;
}

// Whether a quiet check found in the quiescence search is worth searching although the
// evaluation lies below beta: it leaves the king at most one flight square, it is a queen
// contact check, or it creates a new attack on a piece that would pay for the deficit.
// Otherwise best_value is raised to the best such attack's optimistic value.
MINOR_STEP bool quiet_check_matters(const Position& pos, Move m, Value optimistic_eval, Value beta,
                                    Value& best_value) {
  const Color them = opponent(pos.side());
  const Square f = from_square(m), t = to_square(m), ksq = pos.king_square(them);
  const Piece p = pos.piece_on(f);

  // 1. Reach of the piece before and after the move, with the king transparent.
  const Bitboard occ = pos.pieces() & ~SquareMask[f] & ~SquareMask[ksq];
  const Bitboard old_reach = pos.piece_attacks(p, f, occ);
  const Bitboard new_reach = pos.piece_attacks(p, t, occ);
  const Bitboard king_zone = LeaperAttacks[W_KING][ksq];

  // 2. The king keeps at most one flight square.
  const Bitboard flights = king_zone & ~pos.color_pieces(them) & ~new_reach & ~SquareMask[t];
  if (!several(flights)) return true;

  // 3. A queen contact check.
  if (type_of(p) == QUEEN && (king_zone & SquareMask[t])) return true;

  // 4. New attacks on their pieces that would pay for the deficit if they hold.
  Value bv = best_value;
  Bitboard targets = pos.color_pieces(them) & new_reach & ~old_reach & ~SquareMask[ksq];
  while (targets) {
    const Square s = take_lowest(targets);
    const Value fv = optimistic_eval + EgPieceValue[pos.piece_on(s)];
    if (fv >= beta && pos.static_exchange_sign(encode_move(f, s)) >= 0) return true;
    bv = std::max(bv, fv);
  }
  // 5. Nothing worth a search: the best optimistic value stands for the check.
  best_value = bv;
  return false;
}

void print_current_move(const Position& pos, Depth depth, Move m, int number) {
  write_line(search_output(), "info depth " + std::to_string(depth / ONE_PLY) + " currmove " +
                                  uci_move_text(m, pos.is_chess960()) + " currmovenumber " +
                                  std::to_string(number));
}

// A move that is not the node's to search: the one its singularity test excludes, or at the
// root a move of a line already searched.
inline bool not_searched_here(Move m, Move excluded, bool at_root) {
  return m == excluded || (at_root && !RootCandidates.contains_from(m, Root.line_index));
}

// The singular test of table move m, whose entry holds table_value: whether every other
// move falls clearly short of that value in a reduced search that excludes m.
RARE_STEP bool table_move_is_singular(Position& pos, SearchFrame* fr, Move m, Value table_value,
                                      Depth depth) {
  const Value v_table = from_table_value(table_value, fr->ply);
  if (std::abs(v_table) >= VALUE_DECISIVE) return false;
  const Value singular_beta = v_table - depth;
  fr->excluded_move = m;
  fr->no_null_move = true;
  const Value v = search<NODE_NON_PV>(pos, fr, singular_beta - 1, singular_beta, depth / 2);
  fr->no_null_move = false;
  fr->excluded_move = NO_MOVE;
  fr->best_move = NO_MOVE;
  return v < singular_beta;
}

// ProbCut at a null-window node: a capture that beats beta by a margin in a much shallower
// search. Sets v to that search's value when one does.
RARE_STEP bool probcut(Position& pos, SearchFrame* fr, Move table_move, Value beta, Depth depth,
                       Value& v) {
  const Value reduced_beta = beta + PROBCUT_MARGIN;
  const Depth reduced_depth = depth - PROBCUT_REDUCTION;
  MoveSelector selector(pos, table_move, History, pos.captured_type());
  const CheckContext ctx = pos.make_check_context();
  PositionState st;
  for (Move m; (m = selector.pick_next()) != NO_MOVE;) {
    if (!pos.is_legal(m, ctx.pinned)) continue;
    fr->current_move = m;
    pos.make_move(m, st, ctx, pos.gives_check(m, ctx));
    v = -search<NODE_NON_PV>(pos, fr + 1, -reduced_beta, -reduced_beta + 1, reduced_depth);
    pos.unmake_move(m);
    if (v >= reduced_beta) return true;
  }
  return false;
}

// Internal iterative deepening: a shallower search of the node that leaves a table move.
template <bool PvNode>
RARE_STEP void deepen_for_table_move(Position& pos, SearchFrame* fr, Value alpha, Value beta,
                                     Depth depth) {
  const Depth d = PvNode ? depth - 2 * ONE_PLY : depth / 2;
  fr->no_null_move = true;
  search<PvNode ? NODE_PV : NODE_NON_PV>(pos, fr, alpha, beta, d);
  fr->no_null_move = false;
}

// The split node's frame and its neighbours that a thread at the split point copies.
constexpr size_t SPLIT_FRAMES_COPIED = 4 * sizeof(SearchFrame);
static_assert(SPLIT_FRAMES_COPIED <= SPLIT_FRAME_BYTES, "the split point holds the frames");

// Lists the split node's remaining moves, once, for the threads to take without a lock: what
// the shared selector still serves, less the moves the node does not search (a move its
// singularity test excludes, root moves of lines already searched) and the illegal ones.
// Run by the first thread to work there, after it has opened the list; each move counts
// for the takers as soon as it is listed. `pos` is that thread's copy of the split node and
// ctx its check context.
void list_split_moves(SplitPoint& sp, Position& pos, const CheckContext& ctx, Move excluded) {
  const bool at_root = sp.node_type == NODE_ROOT;
  int n = 0;
  for (Move m; (m = sp.selector->pick_next()) != NO_MOVE;) {
    if (not_searched_here(m, excluded, at_root) || !pos.is_legal(m, ctx.pinned)) continue;
    sp.moves[n++] = m;
    sp.listed.store(n, std::memory_order_release);
  }
  sp.list_growing.store(false, std::memory_order_release);
}

// The move loop of a node, steps 13.1 to 13.15 of the node: extensions, pruning, late-move
// reductions, the null-window and full-window searches, the root bookkeeping and the
// split. At a split point (AtSplit) the moves come from the split point's list and results
// merge into the split point, under its lock only when a value beats the node's best (at
// the root for every move, whose score the root candidates keep).
template <NodeType NT, bool AtSplit>
void search_moves(Position& pos, SearchFrame* fr, MoveLoop& ml) {
  constexpr bool PV_NODE = NT != NODE_NON_PV;
  constexpr bool ROOT_NODE = NT == NODE_ROOT;
  SearchThread& thread = Threads.threads[pos.thread()];
  SplitPoint* const sp = ml.split_point;
  const Depth depth = ml.depth;
  const Value beta = ml.beta;
  Value alpha = ml.alpha;
  PositionState st;
  Move m;
  int move_count = 0;

  // Below the root a cut-off above is looked for only once a move is about to be made
  // (step 7): the walk up the split chain costs a load per link, and most late moves of a
  // null-window node are pruned before that, for nothing.
  while (ml.best_value < beta &&
         (m = AtSplit ? take_split_move(*sp, move_count) : ml.selector->pick_next()) != NO_MOVE &&
         (!ROOT_NODE || !cutoff_above(thread)) && !Signals.stop) {
    // 1. Moves that are not this node's to search (a split point lists only its own).
    if (!AtSplit) {
      if (not_searched_here(m, ml.excluded_move, ROOT_NODE)) continue;
      if (PV_NODE && !pos.is_legal(m, ml.ctx.pinned)) continue;
    }

    // 2. Count the move; at a split point the count is the node's shared one, raised when
    //    the move was taken.
    if (!AtSplit) {
      move_count = ++ml.move_count;
      // From here on the quiet moves of a null-window node are pruned by their count
      // unless they check or answer a threat: loading their child entries ahead is wasted.
      if (!PV_NODE) ml.selector->stop_quiet_prefetch_if(move_count >= pruning_move_count(depth));
    }
    if (ROOT_NODE) {
      Signals.on_first_root_move = move_count == 1;
      if (pos.thread() == 0 && elapsed_ms() > CURRMOVE_DELAY_MS)
        print_current_move(pos, depth, m, move_count + Root.line_index);
    }
    const bool is_tactical = pos.is_capture_or_promotion(m);
    const bool checks_king = pos.gives_check(m, ml.ctx);
    // Only pawn moves and captures can be critical: most moves skip the test.
    const bool dangerous = checks_king || ((is_tactical || type_of(pos.moved_piece(m)) == PAWN) &&
                                           is_critical(pos, m, is_tactical));

    // 3. Extensions: a whole ply for dangerous moves on the principal variation, half a
    //    ply for safe checks elsewhere.
    Depth ext = 0;
    if (PV_NODE)
      ext = dangerous ? DANGEROUS_EXTENSION : 0;
    else if (checks_king && pos.static_exchange_sign(m) >= 0)
      ext = CHECK_EXTENSION;

    // 4. Singular extension: the table move is extended when every other move falls
    //    clearly short of its value in a reduced search that excludes it.
    if (!AtSplit && !ROOT_NODE && ml.singular_candidate && ext == 0 && m == ml.table_move &&
        pos.is_legal(m, ml.ctx.pinned)) {
      if (table_move_is_singular(pos, fr, m, ml.table_value, depth)) ext = DANGEROUS_EXTENSION;
    }

    // 5. The depth of the move's search, with its extension.
    const Depth next_depth = depth - ONE_PLY + ext;

    // 6. Futility pruning of quiet moves at null-window nodes: late moves, moves that
    //    cannot reach beta even with their best recorded gain, and losing moves near the
    //    horizon. Pruned moves stay counted.
    if (!PV_NODE && !is_tactical && !ml.in_check && !dangerous && m != ml.table_move &&
        kind_of(m) != CASTLING &&
        (ml.best_value > VALUE_MATED_BOUND || ml.best_value == -VALUE_INFINITE)) {
      bool prune = move_count >= pruning_move_count(depth) &&
                   (ml.threat_move == NO_MOVE || !move_meets_threat(pos, m, ml.threat_move));
      if (!prune) {
        const Depth expected_depth = next_depth - reduction(REDUCTION_NON_PV, depth, move_count);
        const Value futility_value = ml.optimistic_eval +
                                     futility_margin_at(expected_depth, move_count) +
                                     gains_of(pos.thread()).gain(pos.moved_piece(m), to_square(m));
        prune = futility_value < beta ||
                (expected_depth < EXCHANGE_PRUNING_DEPTH && pos.static_exchange_sign(m) < 0);
      }
      if (prune) continue;
    }

    // 7. A node below a split point that has been cut off searches no more moves.
    //    Null-window nodes test legality only now, after the cheap pruning. The child's
    //    table entry starts loading first, unless the selector asked for it when it scored
    //    the captures (a split point's moves were listed long before they are taken).
    if (!ROOT_NODE && cutoff_above(thread)) break;
    if (AtSplit || !ml.selector->served_child_prefetched())
      Transpositions.prefetch(pos.key_after(m));
    if (!PV_NODE && !AtSplit && !pos.is_legal(m, ml.ctx.pinned)) {
      --ml.move_count;
      continue;
    }

    // 8. Make the move.
    fr->current_move = m;
    if (!AtSplit && !is_tactical) ml.quiets[ml.quiet_count++] = m;
    pos.make_move(m, st, ml.ctx, checks_king);
    prefetch_eval_entries(pos);

    // 9. Late-move reduction: a quiet, harmless late move is first searched shallower.
    const bool first_pv_move = PV_NODE && move_count == 1;
    bool needs_full_search;
    Value v = -VALUE_INFINITE;
    if (depth >= REDUCTION_MIN_DEPTH && !first_pv_move && !is_tactical && !dangerous &&
        kind_of(m) != CASTLING && m != fr->killers[0] && m != fr->killers[1]) {
      if (AtSplit) alpha = sp->alpha;
      fr->reduction = reduction(PV_NODE ? REDUCTION_PV : REDUCTION_NON_PV, depth, move_count);
      const Depth d = next_depth - fr->reduction;
      v = d < ONE_PLY ? -quiesce<NODE_NON_PV>(pos, fr + 1, -(alpha + 1), -alpha, 0)
                      : -search<NODE_NON_PV>(pos, fr + 1, -(alpha + 1), -alpha, d);
      needs_full_search = v > alpha && fr->reduction != 0;
      fr->reduction = 0;
    } else {
      needs_full_search = !first_pv_move;
    }

    // 10. Null-window search at full depth.
    if (needs_full_search) {
      if (AtSplit) alpha = sp->alpha;
      v = next_depth < ONE_PLY
              ? -quiesce<NODE_NON_PV>(pos, fr + 1, -(alpha + 1), -alpha, 0)
              : -search<NODE_NON_PV>(pos, fr + 1, -(alpha + 1), -alpha, next_depth);
    }

    // 11. Full-window search of the first move and of a move that lands inside the
    //     window (at the root: of any move that beats alpha).
    if (PV_NODE) {
      if (AtSplit) alpha = sp->alpha;
      if (first_pv_move || (v > alpha && (ROOT_NODE || v < beta)))
        v = next_depth < ONE_PLY ? -quiesce<NODE_PV>(pos, fr + 1, -beta, -alpha, 0)
                                 : -search<NODE_PV>(pos, fr + 1, -beta, -alpha, next_depth);
    }

    // 12. Take the move back before its result is merged.
    pos.unmake_move(m);

    // At a split point only a value above the node's best (which never falls) has anything
    // to merge; the root's candidates take every move's score.
    bool merging = false;
    if (AtSplit) {
      const Value shared_best = sp->best_value.load(std::memory_order_relaxed);
      merging = ROOT_NODE || v > shared_best;
      if (merging) sp->lock.lock();
      ml.best_value = merging ? sp->best_value.load(std::memory_order_relaxed) : shared_best;
      alpha = sp->alpha;
    }
    // At a root split point that has been cut off the move's search was interrupted, and
    // its value is no score of the move.
    if (ROOT_NODE && !Signals.stop && !cutoff_above(thread))
      record_root_move(pos, m, v, move_count, alpha);

    // 13. New best move.
    if (v > ml.best_value) {
      ml.best_value = v;
      if (PV_NODE && v > alpha && v < beta) alpha = v;
      if (!AtSplit) {
        fr->best_move = m;
      } else if (!cutoff_above(thread)) {
        sp->best_value = v;
        sp->frame->best_move = m;
        sp->alpha = alpha;
        // Raised only, never rewritten: the flag shares its line with what every thread
        // below reads at every move, and a store of an unchanged false would evict it.
        if (v >= beta) sp->cutoff.store(true, std::memory_order_relaxed);
      }
    }
    if (merging) sp->lock.unlock();

    // 14. Split: idle threads join the search of the remaining moves. When a split took
    //     place the selector is exhausted (or the node is cut off or stopping), so the
    //     loop ends at its next test; when no helper could be booked it goes on here. A
    //     deep node is shared even with nobody free, so that the first thread to fall idle
    //     joins it; with many threads and one of them idle, so is a node one ply below
    //     Min Split Depth.
    if (!AtSplit && depth >= Threads.min_split_depth - IDLE_SPLIT_BELOW_MIN_SPLIT &&
        (depth >= Threads.min_split_depth || Threads.active_count >= IDLE_SPLIT_THREADS) &&
        ml.best_value < beta && !Signals.stop && !cutoff_above(thread)) {
      const bool helper_free = any_helper_free(thread);
      if (helper_free || depth >= Threads.open_split_depth) {
        const uint64_t nodes_before = pos.nodes;
        ml.best_value = split(pos, fr, alpha, beta, ml.best_value, depth, ml.threat_move,
                              ml.move_count, ml.selector, NT, !helper_free);
        skip_split_nodes(pos, pos.nodes - nodes_before);
      }
    }
  }
  ml.alpha = alpha;
}

// The end of a node searched alone: no legal move, the table store and the cut-off
// statistics.
inline Value finish_node(Position& pos, SearchFrame* fr, MoveLoop& ml, Key key, Value entry_alpha) {
  // 1. No legal move: mate or stalemate (or, with a move excluded, the alpha it was given).
  if (ml.move_count == 0) {
    if (ml.excluded_move != NO_MOVE) return entry_alpha;
    return ml.in_check ? fr->ply - VALUE_MATE : VALUE_DRAW;
  }

  // 2. Every move pruned: the node is worth at most alpha.
  Value best_value = ml.best_value;
  if (best_value == -VALUE_INFINITE) best_value = ml.alpha;

  // 3. A stopped or cut-off search stores nothing.
  if (Signals.stop || cutoff_above(Threads.threads[pos.thread()])) return best_value;

  // 4. Store.
  const Bound bound = best_value <= entry_alpha ? BOUND_UPPER
                      : best_value >= ml.beta   ? BOUND_LOWER
                                                : BOUND_EXACT;
  Transpositions.store(key, to_table_value(best_value, fr->ply), bound, ml.depth,
                       bound == BOUND_UPPER ? NO_MOVE : fr->best_move, fr->eval, fr->eval_margin);

  // 5. A quiet cut-off move becomes a killer and earns history; the quiet moves tried
  //    before it lose history.
  const Move best = fr->best_move;
  if (best_value >= ml.beta && best != NO_MOVE && !pos.is_capture_or_promotion(best) &&
      !ml.in_check) {
    if (best != fr->killers[0]) {
      fr->killers[1] = fr->killers[0];
      fr->killers[0] = best;
    }
    const int bonus = ml.depth * ml.depth;
    History.add(pos.moved_piece(best), to_square(best), bonus);
    for (int i = 0; i + 1 < ml.quiet_count; ++i)
      History.add(pos.moved_piece(ml.quiets[i]), to_square(ml.quiets[i]), -bonus);
  }
  return best_value;
}

// The endgame tables' value of a node just after a capture or a pawn move, when the tables
// hold it and the bound it gives settles the window: a win as a lower bound (a mate found
// later scores higher), a loss as an upper bound, a draw exactly. Stored in the table.
RARE_STEP bool tablebase_cut(const Position& pos, const SearchFrame* fr, Key key, Value alpha,
                             Value beta, Depth depth, Value& v) {
  TableResult result;
  if (depth < TablebaseInSearch.probe_depth || pos.rule50() != 0 || pos.castling_rights() ||
      popcount(pos.pieces()) > TablebaseInSearch.probe_limit || !probe_win_draw_loss(pos, result))
    return false;
  TablebaseHits.fetch_add(1, std::memory_order_relaxed);
  v = result == TABLE_WIN    ? VALUE_TABLEBASE_WIN - fr->ply
      : result == TABLE_LOSS ? -VALUE_TABLEBASE_WIN + fr->ply
                             : VALUE_DRAW;
  const Bound bound = result == TABLE_WIN    ? BOUND_LOWER
                      : result == TABLE_LOSS ? BOUND_UPPER
                                             : BOUND_EXACT;
  if (bound == BOUND_LOWER ? v < beta : bound == BOUND_UPPER ? v > alpha : false) return false;
  Transpositions.store(key, to_table_value(v, fr->ply), bound,
                       std::min<Depth>(depth + TABLEBASE_DEPTH_BONUS, PLY_LIMIT * DEPTH_PER_PLY),
                       NO_MOVE, fr->eval, fr->eval_margin);
  return true;
}

template <NodeType NT>
Value search(Position& pos, SearchFrame* fr, Value alpha, Value beta, Depth depth) {
  constexpr bool PV_NODE = NT != NODE_NON_PV;
  constexpr bool ROOT_NODE = NT == NODE_ROOT;
  const Color us = pos.side();
  MoveLoop ml;

  // 1. Initialise the frame and clear what the children read from the next two.
  fr->ply = (fr - 1)->ply + 1;
  if (PV_NODE) {
    SearchThread& thread = Threads.threads[pos.thread()];
    if (fr->ply > thread.deepest_ply.load(std::memory_order_relaxed))
      thread.deepest_ply.store(fr->ply, std::memory_order_relaxed);
  }
  fr->best_move = fr->current_move = NO_MOVE;
  (fr + 1)->excluded_move = NO_MOVE;
  (fr + 1)->no_null_move = false;
  (fr + 1)->reduction = 0;
  (fr + 2)->killers[0] = (fr + 2)->killers[1] = NO_MOVE;
  const Value entry_alpha = alpha;
  ml.in_check = pos.in_check();
  ml.best_value = -VALUE_INFINITE;
  ml.move_count = ml.quiet_count = 0;
  ml.threat_move = NO_MOVE;
  ml.split_point = nullptr;
  if (NodesCounted.load(std::memory_order_relaxed)) count_nodes(pos);

  if (!ROOT_NODE) {
    // 2. Abort and draw.
    if (Signals.stop || fr->ply > PLY_LIMIT || pos.is_drawn()) return VALUE_DRAW;

    // 3. Mate-distance pruning: no line from here can beat a mate already found nearer.
    alpha = std::max(fr->ply - VALUE_MATE, alpha);
    beta = std::min(VALUE_MATE - fr->ply - 1, beta);
    if (alpha >= beta) return alpha;
  }

  // 4. Table lookup; a search that excludes a move has positions of its own.
  ml.excluded_move = fr->excluded_move;
  const Key key = ml.excluded_move != NO_MOVE ? pos.exclusion_key() : pos.key();
  // The null move's child entry starts loading together with this node's own: many
  // null-window nodes that pass the table try the null move before any move, and its
  // child, often a quiescence node, probes the table at once.
  if (!PV_NODE && !fr->no_null_move && depth >= NULL_MOVE_DEPTH && !ml.in_check &&
      pos.non_pawn_material(us))
    Transpositions.prefetch(key_after_null_move(pos));
  TranspositionEntry hit;
  bool has_hit = Transpositions.probe(key, hit);
  Move table_move = has_hit ? Move(hit.move) : NO_MOVE;
  if (ROOT_NODE) table_move = RootCandidates.list[Root.line_index].pv[0];

  // 5. Table cut-off: principal-variation nodes only on an exact value of enough depth.
  if (!ROOT_NODE && has_hit) {
    const Value v = from_table_value(hit.value, fr->ply);
    const bool cut = PV_NODE
                         ? hit.depth >= depth && hit.bound == BOUND_EXACT
                         : (hit.depth >= depth || v >= std::max<Value>(VALUE_MATE_BOUND, beta) ||
                            v < std::min<Value>(VALUE_MATED_BOUND, beta)) &&
                               ((hit.has_lower() && v >= beta) || (hit.has_upper() && v < beta));
    if (cut) {
      Transpositions.refresh(key);
      fr->best_move = table_move;
      if (v >= beta && table_move != NO_MOVE && !pos.is_capture_or_promotion(table_move) &&
          table_move != fr->killers[0]) {
        fr->killers[1] = fr->killers[0];
        fr->killers[0] = table_move;
      }
      return v;
    }
  }
  if (!ROOT_NODE) prefetch_table_move_child(pos, table_move);

  // 6. Static evaluation, from the table when it is there (an entry without one counts as
  //    none); then the gain of the quiet move that led here.
  Value adjusted_eval = VALUE_NONE;
  if (ml.in_check) {
    fr->eval = fr->eval_margin = VALUE_NONE;
  } else if (has_hit && hit.static_eval != VALUE_NONE) {
    fr->eval = hit.static_eval;
    fr->eval_margin = hit.eval_margin;
    adjusted_eval = fr->eval;
    if (!PV_NODE) {
      const Value v = from_table_value(hit.value, fr->ply);
      if ((hit.has_lower() && v >= fr->eval) || (hit.has_upper() && v < fr->eval))
        adjusted_eval = v;
    }
  } else {
    int margin;
    fr->eval = evaluate_position(pos, margin);
    fr->eval_margin = margin;
    adjusted_eval = fr->eval;
    if (!has_hit)
      Transpositions.store(key, VALUE_NONE, BOUND_NONE, NO_DEPTH, NO_MOVE, fr->eval, margin);
  }
  const Move last = (fr - 1)->current_move;
  if (last != NULL_MOVE && last != NO_MOVE && (fr - 1)->eval != VALUE_NONE &&
      fr->eval != VALUE_NONE && pos.captured_type() == NO_PIECE_TYPE && kind_of(last) == NORMAL)
    gains_of(pos.thread())
        .raise_gain(pos.piece_on(to_square(last)), to_square(last), -(fr - 1)->eval - fr->eval);

  // 6b. Endgame tables, once the last move has made the position one of theirs.
  if (!ROOT_NODE && TablebaseInSearch.probe_limit && ml.excluded_move == NO_MOVE) {
    Value v;
    if (tablebase_cut(pos, fr, key, alpha, beta, depth, v)) return v;
  }

  if (!PV_NODE) {
    const bool beta_is_plain = std::abs(beta) < VALUE_MATE_BOUND;

    // 7. Razoring: a hopeless node near the horizon drops into the quiescence search.
    if (depth < RAZORING_DEPTH && !ml.in_check && table_move == NO_MOVE && beta_is_plain &&
        adjusted_eval + razoring_margin(depth) < beta &&
        !(pos.pieces(us, PAWN) & RankMask[relative_rank(us, RANK_7)])) {
      const Value reduced_beta = beta - razoring_margin(depth);
      const Value v = quiesce<NODE_NON_PV>(pos, fr, reduced_beta - 1, reduced_beta, 0);
      if (v < reduced_beta) return v;
    }

    // 8. Static null-move cut: far enough above beta near the horizon, the node stands.
    if (!fr->no_null_move && depth < RAZORING_DEPTH && !ml.in_check && beta_is_plain &&
        adjusted_eval - futility_margin_at(depth, 0) >= beta && pos.non_pawn_material(us))
      return adjusted_eval - futility_margin_at(depth, 0);

    // 9. Null move: if passing still holds beta, the node fails high.
    if (!fr->no_null_move && depth >= NULL_MOVE_DEPTH && !ml.in_check && beta_is_plain &&
        adjusted_eval >= beta && pos.non_pawn_material(us)) {
      fr->current_move = NULL_MOVE;
      const Depth r = 3 + (depth >= NULL_EXTRA_REDUCTION_DEPTH ? depth / 8 : 0) +
                      (adjusted_eval - PAWN_VALUE_MG > beta ? 1 : 0);
      const Depth null_depth = depth - ONE_PLY * r;
      NullMoveBackup backup;
      pos.make_null_move(backup);
      (fr + 1)->no_null_move = true;
      Value null_value = null_depth < ONE_PLY
                             ? -quiesce<NODE_NON_PV>(pos, fr + 1, -beta, -alpha, 0)
                             : -search<NODE_NON_PV>(pos, fr + 1, -beta, -alpha, null_depth);
      (fr + 1)->no_null_move = false;
      pos.unmake_null_move(backup);

      if (null_value >= beta) {
        // A mate found after passing is no proof of anything.
        if (null_value >= VALUE_MATE_BOUND) null_value = beta;
        if (depth < NULL_VERIFICATION_DEPTH) return null_value;
        fr->no_null_move = true;
        const Value v = search<NODE_NON_PV>(pos, fr, alpha, beta, null_depth);
        fr->no_null_move = false;
        if (v >= beta) return null_value;
      } else {
        // The refutation of the null move is the threat; if the reduced move that led
        // here allowed it, that move must be searched to full depth.
        ml.threat_move = (fr + 1)->best_move;
        if (depth < THREAT_CHECK_DEPTH && (fr - 1)->reduction != 0 && ml.threat_move != NO_MOVE &&
            threat_follows_move(pos, (fr - 1)->current_move, ml.threat_move))
          return beta - 1;
      }
    }

    // 10. ProbCut: a capture that beats beta by a margin in a much shallower search.
    if (depth >= PROBCUT_DEPTH && !ml.in_check && !fr->no_null_move &&
        ml.excluded_move == NO_MOVE && beta_is_plain) {
      Value v;
      if (probcut(pos, fr, table_move, beta, depth, v)) return v;
    }
  }

  // 11. Internal iterative deepening: without a table move, a shallower search finds one.
  if (!ROOT_NODE && table_move == NO_MOVE &&
      depth >= (PV_NODE ? PV_DEEPENING_DEPTH : NON_PV_DEEPENING_DEPTH) &&
      (PV_NODE || (!ml.in_check && fr->eval + INNER_DEEPENING_MARGIN >= beta))) {
    deepen_for_table_move<PV_NODE>(pos, fr, alpha, beta, depth);
    has_hit = Transpositions.probe(key, hit);
    table_move = has_hit ? Move(hit.move) : NO_MOVE;
  }

  // 12. Move-loop set-up.
  MoveSelector selector(pos, table_move, depth, History, fr->killers, fr->eval,
                        PV_NODE ? -VALUE_INFINITE : beta);
  ml.selector = &selector;
  ml.ctx = pos.make_check_context();
  ml.alpha = alpha;
  ml.beta = beta;
  ml.depth = depth;
  ml.table_move = table_move;
  ml.optimistic_eval = fr->eval + fr->eval_margin;
  ml.table_value = has_hit ? Value(hit.value) : Value(VALUE_NONE);
  ml.singular_candidate = !ROOT_NODE &&
                          depth >= (PV_NODE ? PV_SINGULAR_DEPTH : NON_PV_SINGULAR_DEPTH) &&
                          table_move != NO_MOVE && ml.excluded_move == NO_MOVE && has_hit &&
                          hit.has_lower() && hit.depth >= depth - SINGULAR_TABLE_DEPTH_MARGIN;

  // 13. The moves, then what the node learns from them.
  search_moves<NT, false>(pos, fr, ml);
  return finish_node(pos, fr, ml, key, entry_alpha);
}

template <NodeType NT>
Value quiesce(Position& pos, SearchFrame* fr, Value alpha, Value beta, Depth depth) {
  constexpr bool PV_NODE = NT == NODE_PV;
  static_assert(NT != NODE_ROOT, "the root is never a quiescence node");
  const Color us = pos.side();

  // 1. Initialise.
  fr->current_move = fr->best_move = NO_MOVE;
  fr->ply = (fr - 1)->ply + 1;
  const Value entry_alpha = alpha;
  const bool in_check = pos.in_check();

  // 2. Draws by material or by the fifty-move rule, and the ply limit. Repetitions are left
  //    to the main search.
  if (fr->ply > PLY_LIMIT || drawn_by_material_or_fifty_moves(pos)) return VALUE_DRAW;

  // 3. Nodes that search quiet checks are stored with the deeper of the two table depths.
  const Depth table_depth =
      in_check || depth >= QUIESCE_WITH_CHECKS ? QUIESCE_WITH_CHECKS : QUIESCE_CAPTURES;

  // 4. Table lookup; only null-window nodes cut off on it.
  const Key key = pos.key();
  TranspositionEntry hit;
  const bool has_hit = Transpositions.probe(key, hit);
  const Move table_move = has_hit ? Move(hit.move) : NO_MOVE;
  if (!PV_NODE && has_hit) {
    const Value v = from_table_value(hit.value, fr->ply);
    if ((hit.depth >= table_depth || v >= std::max<Value>(VALUE_MATE_BOUND, beta) ||
         v < std::min<Value>(VALUE_MATED_BOUND, beta)) &&
        ((hit.has_lower() && v >= beta) || (hit.has_upper() && v < beta))) {
      fr->best_move = table_move;
      return v;
    }
  }
  prefetch_table_move_child(pos, table_move);

  // 5. Stand pat: out of check the side to move may decline every capture.
  MoveSelector selector(pos, table_move, depth, History, to_square((fr - 1)->current_move));
  Value best_value, margin, optimistic_eval;
  bool has_pieces;
  if (in_check) {
    best_value = optimistic_eval = -VALUE_INFINITE;
    fr->eval = margin = VALUE_NONE;
    has_pieces = false;
  } else {
    if (has_hit && hit.static_eval != VALUE_NONE) {
      fr->eval = best_value = hit.static_eval;
      margin = hit.eval_margin;
    } else {
      // The captures' child entries load during the evaluation: when the node does not
      // stand pat, its first capture would otherwise wait for most of its load. Generating
      // them is wasted where it stands pat, so only a node that its parent's evaluation,
      // less the piece just taken, puts clearly below beta has them generated ahead.
      const Value parent_eval = (fr - 1)->eval;
      if (parent_eval != VALUE_NONE &&
          -parent_eval - MgPieceValue[pos.captured_type()] < beta - STAND_PAT_GUESS_MARGIN)
        selector.prepare_captures();
      int m;
      fr->eval = best_value = evaluate_position(pos, m);
      margin = m;
    }
    if (best_value >= beta) {
      if (!has_hit)
        Transpositions.store(key, to_table_value(best_value, fr->ply), BOUND_LOWER, NO_DEPTH,
                             NO_MOVE, fr->eval, margin);
      return best_value;
    }
    if (PV_NODE && best_value > alpha) alpha = best_value;
    optimistic_eval = fr->eval + margin + QUIESCE_FUTILITY_MARGIN;
    has_pieces = pos.non_pawn_material(us) > ENOUGH_MATERIAL;
  }

  // 6. Captures (and near the horizon quiet checks), or the evasions.
  //    The check context waits for the first move: many quiet leaves have none.
  CheckContext ctx;
  bool has_ctx = false;
  PositionState st;

  // 7. Move loop.
  for (Move m; best_value < beta && (m = selector.pick_next()) != NO_MOVE;) {
    if (!has_ctx) {
      ctx = pos.make_check_context();
      has_ctx = true;
    }
    const bool checks_king = pos.gives_check(m, ctx);
    // Set when the exchange below was found winning, so that 7.2 need not work it out again.
    bool wins_exchange = false;

    // 7.1 Futility: a capture that cannot lift the optimistic value to beta, and, below
    //     the first level, an even or losing exchange when even the optimistic value
    //     falls short.
    if (!PV_NODE && !in_check && !checks_king && m != table_move && has_pieces &&
        kind_of(m) != PROMOTION && !is_passed_pawn_push(pos, m)) {
      const Value futility_value = optimistic_eval + EgPieceValue[pos.piece_on(to_square(m))] +
                                   (kind_of(m) == EN_PASSANT ? PAWN_VALUE_EG : 0);
      if (futility_value < beta) {
        best_value = std::max(best_value, futility_value);
        continue;
      }
      if (optimistic_eval < beta && depth < 0) {
        // A plain capture of a piece worth more than its captor wins at least the
        // difference whatever the recaptures: only the others need the exchange.
        const bool wins_outright =
            kind_of(m) == NORMAL &&
            MgPieceValue[pos.piece_on(to_square(m))] > MgPieceValue[pos.moved_piece(m)];
        if (!wins_outright && pos.static_exchange(m) <= 0) continue;
        wins_exchange = true;
      }
    }

    // 7.2 Losing exchanges are not searched; in check only quiet evasions are
    //     dropped that way, once a move has saved the king and castling cannot matter.
    const bool evasion_skippable =
        in_check && best_value > VALUE_MATED_BOUND && !pos.is_capture(m) && !pos.can_castle_any(us);
    if (!PV_NODE && (!in_check || evasion_skippable) && m != table_move &&
        kind_of(m) != PROMOTION && !wins_exchange && pos.static_exchange_sign(m) < 0)
      continue;

    // 7.3 Quiet checks that change nothing count for a quarter pawn.
    if (!PV_NODE && !in_check && checks_king && m != table_move &&
        !pos.is_capture_or_promotion(m) && fr->eval + QUIET_CHECK_MARGIN < beta &&
        !quiet_check_matters(pos, m, optimistic_eval, beta, best_value)) {
      best_value = std::max(best_value, fr->eval + QUIET_CHECK_MARGIN);
      continue;
    }

    // 7.4 The child's table entry starts loading first (captures had theirs asked for when
    //     they were scored); legality only now, after the cheap tests; then the move's own
    //     search.
    if (!selector.served_child_prefetched()) Transpositions.prefetch(pos.key_after(m));
    if (!pos.is_legal(m, ctx.pinned)) continue;
    fr->current_move = m;
    pos.make_move(m, st, ctx, checks_king);
    prefetch_eval_entries(pos);
    const Value v = -quiesce<NT>(pos, fr + 1, -beta, -alpha, depth - ONE_PLY);
    pos.unmake_move(m);

    // 7.5 A new best value, which at principal-variation nodes also raises alpha.
    if (v > best_value) {
      best_value = v;
      fr->best_move = m;
      if (PV_NODE && v > alpha && v < beta) alpha = v;
    }
  }

  // 8. In check without a legal evasion: mated.
  if (in_check && best_value == -VALUE_INFINITE) return fr->ply - VALUE_MATE;

  // 9. Store.
  const Bound bound = best_value <= entry_alpha ? BOUND_UPPER
                      : best_value >= beta      ? BOUND_LOWER
                                                : BOUND_EXACT;
  Transpositions.store(key, to_table_value(best_value, fr->ply), bound, table_depth,
                       bound == BOUND_UPPER ? NO_MOVE : fr->best_move, fr->eval, margin);
  return best_value;
}

}  // namespace

Value search_root(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth) {
  return search<NODE_ROOT>(pos, frame, alpha, beta, depth);
}

Value search_pv(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth) {
  return search<NODE_PV>(pos, frame, alpha, beta, depth);
}

Value search_null_window(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth) {
  return search<NODE_NON_PV>(pos, frame, alpha, beta, depth);
}

Value quiesce_pv(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth) {
  return quiesce<NODE_PV>(pos, frame, alpha, beta, depth);
}

Value quiesce_null_window(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth) {
  return quiesce<NODE_NON_PV>(pos, frame, alpha, beta, depth);
}

void split_point_search(SearchThread& thread) {
  SplitPoint* const sp = thread.active_split.load();
  const int index = static_cast<int>(&thread - Threads.threads);

  // 0. A thread that arrives after the last move was handed out (booked at a node with
  //    fewer moves left than threads, or joining a moment too late) or after a cut-off has
  //    nothing to search here: it signs off before it pays for its copy of the position.
  if (split_moves_exhausted(*sp) || sp->cutoff.load(std::memory_order_relaxed)) {
    close_to_joiners(*sp);
    sp->helpers[index].store(false, std::memory_order_release);
    return;
  }

  // 1. A private copy of the position and of the frames around the split node, in a frame
  //    array with room for every frame the search below may write. Only the copied frames
  //    are filled: every node writes its own frame and clears what its children read of
  //    the next two before it searches a child, so no frame deeper than the copied ones is
  //    read before it is written, and clearing the whole array (5 KB) at every sign-on
  //    would be wasted. The first thread here copies the node's frames into the split point
  //    before it opens the move list, so no thread has yet written a best move into the
  //    node's frame; the others wait until the list is open and copy the frames from the
  //    split point: the threads booked together sign on at once, none of them waiting for
  //    a lock that each of the others holds in turn.
  Position pos;
  pos.copy_position(*sp->position, index);
  MoveLoop ml;
  ml.ctx = pos.make_check_context();
  ml.in_check = pos.in_check();
  SearchFrame frames[FRAME_COUNT];
  const int ply = sp->frame->ply;
  int list_state = LIST_NOT_MADE;
  const bool lists_moves =
      sp->list_state.compare_exchange_strong(list_state, LIST_CLAIMED, std::memory_order_acquire);
  if (lists_moves) {
    std::memcpy(sp->frames, static_cast<const void*>(sp->frame - 1), SPLIT_FRAMES_COPIED);
    sp->listed_from = sp->move_count.load(std::memory_order_relaxed);
    sp->list_growing.store(true, std::memory_order_relaxed);
    sp->list_state.store(LIST_OPEN, std::memory_order_release);
  } else if (list_state < LIST_OPEN) {
    wait_until_at_least(sp->list_state, LIST_OPEN);
  }
  std::memcpy(static_cast<void*>(frames + ply - 1), sp->frames, SPLIT_FRAMES_COPIED);
  SearchFrame* const fr = frames + ply;
  fr->split_point = sp;
  NodeAccount& account = Accounts[index];
  const uint64_t outer_seen = account.last_seen;
  account.last_seen = 0;

  // 2. The split node's state, from the split point: no table move and no singular test of
  //    its own, but the move a singularity test excludes; the check state and pins of the
  //    side to move on the private copy (taken before the lock).
  ml.selector = nullptr;  // the moves come from the split point's list
  ml.split_point = sp;
  ml.beta = sp->beta;
  ml.depth = sp->depth;
  ml.table_move = NO_MOVE;
  // A node that tests whether its table move is singular excludes that move on every
  // thread: searched by a helper, its value would decide the test against itself.
  ml.excluded_move = fr->excluded_move;
  ml.threat_move = sp->threat_move;
  ml.optimistic_eval = fr->eval + fr->eval_margin;
  ml.table_value = VALUE_NONE;
  ml.singular_candidate = false;
  ml.quiet_count = 0;
  if (sp->node_type != NODE_NON_PV && ply > thread.deepest_ply.load(std::memory_order_relaxed))
    thread.deepest_ply.store(ply, std::memory_order_relaxed);

  // 3. The node's remaining moves, listed by the thread that opened the list while the
  //    others take the first ones; then the shared moves, taken without the lock.
  if (lists_moves) list_split_moves(*sp, pos, ml.ctx, ml.excluded_move);
  ml.alpha = sp->alpha;
  ml.best_value = sp->best_value;
  switch (sp->node_type) {
    case NODE_ROOT:
      search_moves<NODE_ROOT, true>(pos, fr, ml);
      break;
    case NODE_PV:
      search_moves<NODE_PV, true>(pos, fr, ml);
      break;
    default:
      search_moves<NODE_NON_PV, true>(pos, fr, ml);
      break;
  }

  // 4. Done here: hand over the nodes and sign off, without the lock. The flag is cleared
  //    last, with release order: the master, once it sees every flag clear, finds all the
  //    nodes added, and from then on may fill the split point anew. A thread signing on
  //    meanwhile does so under the lock, which the master takes before it leaves.
  if (NodesCounted.load(std::memory_order_relaxed)) count_nodes(pos);
  account.last_seen = outer_seen;
  sp->nodes.fetch_add(pos.nodes, std::memory_order_relaxed);
  close_to_joiners(*sp);  // whoever leaves first found no move left to hand out
  sp->helpers[index].store(false, std::memory_order_release);
}

void set_search_checks(uint64_t nodes, bool watch_deadline) {
  NodeLimit.store(nodes);
  DeadlineWatched.store(watch_deadline);
  NodesCounted.store(nodes != 0 || watch_deadline);
}

void reset_node_counts() {
  for (NodeAccount& a : Accounts) {
    a.counted.store(0);
    a.last_seen = 0;
    a.until_check = NODE_CHECK_INTERVAL;
  }
}

uint64_t counted_nodes() { return total_counted(); }
