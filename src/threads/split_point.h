// Split points: a node whose remaining moves several threads search together, published by
// its owner (the master) for idle helpers.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/types.h"
#include "threads/sync.h"

class Position;
struct SearchFrame;
class MoveSelector;

enum SplitNodeType : int { SPLIT_ROOT = 0, SPLIT_PV = 1, SPLIT_NON_PV = 2 };

// The frames around a split node (the one before it to the one two after it), copied once
// when the node's moves are listed, for every thread that works there; room for the search's
// frames, whose layout this header does not know.
constexpr int SPLIT_FRAME_BYTES = 4 * CACHE_LINE;

// One shared node, on cache lines of its own.
//   1. What every thread below reads at every move: the fields the master writes before
//      any helper is booked (read only afterwards), the parent link that cutoff_above
//      walks, and the cut-off flag, raised at most once. The parent link is also read by
//      waiting masters looking for work below their own split point, which may find the
//      split point being filled anew: it is atomic, and they check what they found under
//      the split point's lock.
//   2. The lock, taken to merge a value that beats the node's best and to join, with the
//      count of threads that have worked here, which it guards, and the nodes handed over,
//      which each thread adds without the lock when it signs off: threads that finish
//      together would otherwise queue for the lock only to clear their flags.
//   3. Alpha and the best value, written under the lock and read without it at every move
//      to decide whether a value needs merging at all and to form each search window: on
//      a line of their own, so that a thread joining or signing off does not evict them.
//   4. The handing out of moves: the count of moves handed out, raised without the lock by
//      each thread that takes one, on a line of its own so that taking a move does not
//      evict the alpha that every thread reads; the state and length of the list.
//   5. The helpers' flags, set when a thread is booked or joins and cleared when it is
//      done, and the depth at which the split point takes late joiners; read without the
//      lock by the waiting master and by idle threads looking for a split point to join.
//   6. The node's remaining moves, listed once, legal and in the selector's order, by the
//      first thread to work here, and its frames, copied by the same thread; each entry is
//      read only after it is listed. A thread takes the next move by raising move_count, so
//      handing out a move costs no lock and no selector call, and signing on costs no lock
//      either.
struct alignas(CACHE_LINE) SplitPoint {
  std::atomic<SplitPoint*> parent{nullptr};
  Position* position = nullptr;
  MoveSelector* selector = nullptr;
  SearchFrame* frame = nullptr;
  Depth depth = 0;
  Value beta = 0;
  int node_type = SPLIT_NON_PV;
  int master_index = 0;  // the thread that owns the split point and waits at it
  Move threat_move = 0;
  std::atomic<bool> cutoff{false};

  alignas(CACHE_LINE) SpinLock lock;
  std::atomic<uint64_t> nodes{0};
  int joined = 0;  // threads that have worked here, the master included

  alignas(CACHE_LINE) std::atomic<Value> alpha{0};
  std::atomic<Value> best_value{0};

  alignas(CACHE_LINE) std::atomic<int> move_count{0};
  // The list's state, the node's move count when it was begun (list entry i is the node's
  // move number listed_from + i + 1, written before the list opens and read only after),
  // the entries listed so far, each written before `listed` counts it, and whether more
  // may follow.
  std::atomic<int> list_state{0};
  int listed_from = 0;
  std::atomic<int> listed{0};
  std::atomic<bool> list_growing{false};

  alignas(CACHE_LINE) std::atomic<bool> helpers[THREAD_RECORDS] = {};
  // The node's remaining depth while an idle thread may still join; 0 once the node has no
  // move left to hand out or its master has left. Raised when the split is made; cleared
  // by the master under `lock` when it leaves, and without the lock by a thread that signs
  // off with no move left (a thread joining just then finds no move and signs off at once).
  // A thread joins only under `lock` while it is set.
  std::atomic<Depth> open_depth{0};

  alignas(CACHE_LINE) unsigned char frames[SPLIT_FRAME_BYTES];
  Move moves[MOVE_LIST_SIZE];
};

// The states of a split point's move list: nobody has begun it; one thread has claimed it;
// that thread has copied the node's frames and fixed listed_from, and adds the moves one by
// one (list_growing until the last), so that the others can sign on and take the first
// moves while the later ones are still being generated.
enum SplitListState : int { LIST_NOT_MADE = 0, LIST_CLAIMED = 1, LIST_OPEN = 2 };

// The split point has no move left to hand out: no thread joins it any more. Written only
// when it changes, since idle threads read the line at every look for work.
inline void close_to_joiners(SplitPoint& sp) {
  if (sp.open_depth.load(std::memory_order_relaxed) != 0)
    sp.open_depth.store(0, std::memory_order_relaxed);
}

// The open list is complete and has no entry at index `next`. The lister counts the last
// entry before it clears list_growing, so the length is read after the flag.
inline bool list_ends_before(const SplitPoint& sp, int next) {
  return !sp.list_growing.load(std::memory_order_acquire) &&
         next >= sp.listed.load(std::memory_order_acquire);
}

// Every move of the split point has been handed out; false while its list is not yet open
// or may still grow.
inline bool split_moves_exhausted(const SplitPoint& sp) {
  return sp.list_state.load(std::memory_order_acquire) == LIST_OPEN &&
         list_ends_before(sp, sp.move_count.load(std::memory_order_relaxed) - sp.listed_from);
}

// The next of the split point's listed moves, and its number among the node's moves in
// move_count; NO_MOVE once every move of the finished list has been handed out. Taking a
// move only raises the shared count, so the threads of a split point never wait for each
// other here, except for the thread still making the list when they have taken every move
// listed so far. The list is open before the caller's first take.
inline Move take_split_move(SplitPoint& sp, int& move_count) {
  int taken = sp.move_count.load(std::memory_order_relaxed);
  for (int spins = 0;;) {
    const int next = taken - sp.listed_from;
    if (next >= sp.listed.load(std::memory_order_acquire)) {
      if (list_ends_before(sp, next)) {
        close_to_joiners(sp);
        return NO_MOVE;
      }
      spin_turn(spins);
      taken = sp.move_count.load(std::memory_order_relaxed);
      continue;
    }
    if (sp.move_count.compare_exchange_weak(taken, taken + 1, std::memory_order_relaxed)) {
      move_count = taken + 1;
      // The last move of the finished list is out: a thread joining now would find nothing
      // to search and only pay for its hand-over.
      if (list_ends_before(sp, next + 1)) close_to_joiners(sp);
      return sp.moves[next];
    }
  }
}

static_assert(sizeof(SplitPoint) % CACHE_LINE == 0, "a split point shares no cache line");
