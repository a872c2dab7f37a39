// Hot paths allocate nothing: generation of every kind, make/unmake, null moves, legality,
// plausibility, checks, exchange values and draw detection, counted through operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "movegen/movegen.h"
#include "position/position.h"
#include "position/tree_walk.h"

// The sanitizer runtimes bring their own operator new; counting is left to plain builds.
#ifndef HALCYRA_SANITIZED

namespace {
std::atomic<long> allocation_count{0};
}  // namespace

void* operator new(std::size_t size) {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int ALLOCATION_WALK_PLIES = 2;

void use_every_hot_path(Position& pos) {
  ScoredMove list[MOVE_LIST_SIZE];
  const bool in_check = pos.in_check();
  for (GenKind kind : {GEN_CAPTURES, GEN_QUIETS, GEN_QUIET_CHECKS, GEN_PSEUDO_LEGAL})
    if (!in_check) generate_moves(pos, kind, list);
  if (in_check) generate_moves(pos, GEN_EVASIONS, list);
  const CheckContext ctx = pos.make_check_context();
  const Bitboard pinned = pos.pinned_set();
  ScoredMove* const last = generate_moves(pos, GEN_LEGAL, list);
  for (ScoredMove* it = list; it != last; ++it) {
    const Move m = it->move;
    if (!pos.is_plausible(m) || !pos.is_legal(m, pinned)) std::abort();
    pos.static_exchange(m);
    pos.static_exchange_sign(m);
    pos.move_attacks(m, ctx.enemy_king);
    PositionState st;
    pos.make_move(m, st, ctx, pos.gives_check(m, ctx));
    pos.is_drawn();
    pos.unmake_move(m);
  }
  if (!in_check) {
    NullMoveBackup backup;
    pos.make_null_move(backup);
    pos.unmake_null_move(backup);
  }
}

TEST(HotPaths, AllocateNothing) {
  Position pos;
  long used = 0;
  for (const char* fen : STANDARD_POSITIONS) {
    pos.set_from_fen(fen, false);
    const long before = allocation_count.load();
    walk_tree(pos, ALLOCATION_WALK_PLIES, use_every_hot_path);
    used += allocation_count.load() - before;
  }
  EXPECT_EQ(used, 0);
  // The counter itself works.
  const long before = allocation_count.load();
  ::operator delete(::operator new(16));
  EXPECT_EQ(allocation_count.load() - before, 1);
}

}  // namespace

#endif  // HALCYRA_SANITIZED
