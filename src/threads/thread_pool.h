// Thread pool: the fixed set of search threads and the timer thread, their sleep and wake-up
// protocol, the hand-over of a search to thread 0 and the split bookkeeping. The pool names
// no search header: it calls the search through the entry points handed to start_pool.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/types.h"
#include "threads/split_point.h"
#include "threads/sync.h"

constexpr int SPLIT_POINTS_PER_THREAD = 8;
// Split points a thread keeps for splits that book helpers at once.
constexpr int SPLIT_POINTS_KEPT_FOR_HELPERS = 2;
// An open_split_depth that no node reaches.
constexpr Depth NEVER_OPEN_ALONE = 1 << 14;
// The timer's poll period while a search runs, in ms: short enough to notice a limit in
// time, long enough to cost nothing.
constexpr int TIMER_PERIOD_MIN_MS = 5;
constexpr int TIMER_PERIOD_MAX_MS = 100;

// One thread record, on cache lines of its own so that neighbouring records never share
// one. The flags are read without the lock by spinning helpers, by threads looking for
// helpers, by the search and by the timer; the state lock guards every decision to sleep
// and every wake-up, and sits on its own line because sleeping threads take it at every
// hand-over of work.
struct alignas(CACHE_LINE) SearchThread {
  SplitPoint split_stack[SPLIT_POINTS_PER_THREAD];
  int index = 0;
  std::atomic<SplitPoint*> active_split{nullptr};
  std::atomic<int> split_count{0};
  std::atomic<bool> searching{false};
  std::atomic<bool> sleep_requested{false};
  std::atomic<bool> exit_requested{false};
  // The deepest ply this search thread has reached in the current search.
  std::atomic<int> deepest_ply{0};
  alignas(CACHE_LINE) std::mutex state_lock;
  // One event per thread, whatever the thread waits for. Thread 0 waits on its event in
  // three places: asleep between searches, parked with a held result, and as a master
  // waiting for its helpers. A signal meant for one wait may be consumed by another; that
  // is safe because every wait re-tests its own condition under the state lock, and every
  // condition is changed under that lock before the signal is sent.
  WakeEvent wake_event;
  std::thread handle;
};

// Flags shared by every thread of a search, cleared when a search begins. stop is read at
// every node by every thread: the record has a cache line to itself. Each flag has one
// meaning:
//   stop_at_ponderhit: the search has decided to end (its time is up, or it has ended and
//     holds its result); a "ponderhit" ends it at once.
//   stop: every search thread unwinds at once. It says nothing about when "bestmove" may
//     be written: a ponder or infinite search that stops by itself still holds its result.
//   ponder: the running search ponders, so the clock does not count yet; cleared by
//     "ponderhit".
//   answer_now: the GUI wants the answer ("stop", "quit", a new "go", "ucinewgame", or
//     "ponderhit" after the search decided to end): a held result is released. Cleared
//     when the next search is handed over.
//   ponderhit_received: a "ponderhit" has come for the running ponder search, which from
//     then on is a search on the clock. Cleared when the next search is handed over.
struct alignas(CACHE_LINE) SearchSignals {
  std::atomic<bool> stop_at_ponderhit{false};
  std::atomic<bool> on_first_root_move{false};
  std::atomic<bool> stop{false};
  std::atomic<bool> root_failed_low{false};
  std::atomic<bool> ponder{false};
  std::atomic<bool> answer_now{false};
  std::atomic<bool> ponderhit_received{false};
};

// Why a search is asked to end. Every decision to end a search goes through request_stop
// with one of these.
enum StopCause : int {
  // A limit of the search itself ("go nodes"): the search ends, but a ponder or infinite
  // search still holds its answer until "ponderhit" or "stop", as after its last depth.
  STOP_LIMIT_REACHED,
  // The clock (the timer's poll, the time check after an iteration): the search ends,
  // except while it ponders, when it goes on and ends at "ponderhit".
  STOP_TIME_UP,
  // The GUI: the search ends and answers at once, held or not.
  STOP_BY_GUI,
};

// The calls up into the search, fixed at start-up.
struct PoolEntryPoints {
  void (*run_search)() = nullptr;                       // thread 0, once per hand-over
  void (*split_point_search)(SearchThread&) = nullptr;  // at the thread's active split point
  void (*poll_clock)() = nullptr;                       // the timer, once per period
  // The moment, in milliseconds of the monotonic clock, at which the running search's hard
  // time limit falls, 0 for none: the timer polls then too, not only once per period.
  int64_t (*clock_deadline)() = nullptr;
};

// The pool: 33 thread records (search threads 0 to 31, the timer 32), created once at
// start-up. The split settings are written by thread 0 when a search starts, before any
// helper is woken, and read by every thread at every move where it might split: they
// share no cache line with the split lock, which every split writes.
struct ThreadPool {
  SearchThread threads[THREAD_RECORDS];
  alignas(CACHE_LINE) SpinLock split_lock;  // taken before any state lock, never after
  std::atomic<uint64_t> late_joins{0};      // idle threads that joined an open split point
  alignas(CACHE_LINE) std::atomic<Depth> min_split_depth{0};
  // From this remaining depth on, a node whose first move has been searched is published
  // as a split point even when no thread is idle, so that a thread falling idle later finds
  // work at once instead of waiting until a busy thread comes back to a node it can split.
  std::atomic<Depth> open_split_depth{NEVER_OPEN_ALONE};
  std::atomic<int> max_helpers_per_split{0};  // counting the master
  std::atomic<int> active_count{1};
  std::atomic<bool> sleep_when_idle{false};
  // The timer's poll period in milliseconds, 0 while it is idle; written under the timer
  // thread's state lock.
  std::atomic<int> timer_period_ms{0};
  // Notified under thread 0's state lock each time thread 0 goes back to sleep.
  alignas(CACHE_LINE) std::condition_variable main_idle;
};

extern ThreadPool Threads;
extern SearchSignals Signals;

// Creates all thread records' threads (0 to 32), each going to sleep at once. A thread
// that cannot be created ends the process: "Failed to create thread number N", exit code 1.
// May be called again after stop_pool, with other entry points.
void start_pool(const PoolEntryPoints& entry_points);
// Tells every thread to exit and joins it, in index order.
void stop_pool();
// The entry points the running pool was started with.
const PoolEntryPoints& pool_entry_points();

void wake(SearchThread& thread);
// Period of the timer's clock poll in ms, kept within 5..100; 0 leaves the timer idle. Once
// arm_timer returns, no poll of the previous period runs any more, so the last poll of one
// search can never judge the next.
void arm_timer(int period_ms);
// The timer works out its next poll again: the search's deadline may have come nearer
// (its first iteration has ended, or a "ponderhit" has come).
void wake_timer();
// How many threads take part in the next search: helpers below n get their evaluation
// tables and stay awake; the others are sent to sleep, and the call returns once none of
// them still works at a split point.
void set_active_count(int n);

// Hand-over to thread 0: waits until it sleeps, then wakes it to run one search. The caller
// has prepared the search's root position and limits, cleared the signals and set
// Signals.ponder for a ponder search.
void start_main_search();
// The GUI's "stop": ends the search (request_stop with STOP_BY_GUI) and waits until thread
// 0 sleeps again (its "bestmove" printed). Returns at once when no search runs.
void stop_search();
// Waits until thread 0 sleeps (no search runs).
void wait_for_main_idle();
// Whether a search has been handed over and has not yet begun to write its "bestmove".
// Once that line is on its way the engine is idle for every command that follows it,
// although thread 0 may not quite be asleep yet.
bool main_search_running();
// Thread 0, right before it writes "bestmove": the search no longer touches the table,
// the weights or the helpers.
void search_answered();
// Thread 0 at the end of a search begun with "ponder" or "infinite": raises
// stop_at_ponderhit and holds the result until answer_now, unless the GUI has asked for
// the answer already or a ponder search has had its ponderhit meanwhile (it then answers
// at once). Atomic with ponderhit(): a ponderhit can never be lost between the two.
void park_until_stop();
// The command loop's "ponderhit": the search stops pondering, and ends at once when it has
// already decided to stop or holds its result.
void ponderhit();
// The one way to end a search: the node limit, the timer, the iteration's time check and
// the GUI all come here, each with its cause (see StopCause). Atomic with ponderhit(), so
// a decision taken while the ponderhit arrives ends the search at once instead of waiting
// for the clock.
void request_stop(StopCause cause = STOP_TIME_UP);

// The body of helper threads 1 to 31: asleep or spinning until booked at a split point,
// then the split-point search there, and back. The search clears the thread's helpers flag
// at the split point (under its lock) when it is done.
void helper_loop(SearchThread& helper);
// A master at its own split point: searches there like its helpers, then waits until all
// of them are done, meanwhile helping them at their split points.
void wait_for_helpers(SearchThread& master, SplitPoint& own_split);
// Whether thread t may join a split of master's node: t has no work, and is either free or
// waiting at its own split point where master is one of its helpers.
bool can_help(const SearchThread& t, const SearchThread& master);
// Whether some active thread could join a split of the master's node now.
bool any_helper_free(const SearchThread& master);
// Some split point above the thread's current work has been cut off.
bool cutoff_above(const SearchThread& thread);
// An idle thread joins the open split point of greatest remaining depth that still has
// room, and so gets work without waiting for a new split. A master waiting at its split
// point `waiting_at` joins only split points below it, so that its own node never waits
// for work that does not belong to it. Returns whether the thread now has work.
bool join_open_split(SearchThread& self, const SplitPoint* waiting_at);
// Publishes the node for helpers and searches it with them; returns the node's new best
// value, its best move in the frame. The master is the thread of pos. Returns best_value
// unchanged, without searching anything, when all 8 split points of the master are in use
// or no helper could be booked: the caller then goes on with the node's remaining moves.
// With open_alone the node is published even when nobody can be booked: the master then
// searches it on its own and idle threads join it later (not in its last split points,
// kept for splits that have helpers).
Value split(Position& pos, SearchFrame* frame, Value alpha, Value beta, Value best_value,
            Depth depth, Move threat_move, int move_count, MoveSelector* selector, int node_type,
            bool open_alone = false);
