// Position: the board state with its redundant representations (board array, bitboards,
// piece lists), the chain of per-move states with keys and scores, FEN input and output,
// making and unmaking moves, legality, checks, static exchange and draw rules.
#pragma once

#include <string>

#include "core/bitboard.h"
#include "core/types.h"

// One record per move on the path from the set-up position, linked newest to oldest.
// The fields before key are copied by make_move in one block (new fields that a move only
// changes by increments belong there); the rest are written anew. Records other
// than a Position's root_state live in the caller's storage (search frames, the set-up ring).
struct PositionState {
  Key pawn_key;
  Key material_key;
  Value non_pawn_material[2];
  int castling;
  int halfmove_clock;
  int plies_from_null;
  Score psq_score;
  Square ep_square;
  Key key;
  Bitboard checkers;
  PieceType captured;
  PositionState* previous;
};

// What make_null_move changes in place, kept by its caller.
struct NullMoveBackup {
  Key key;
  Score psq_score;
  Square ep_square;
  int halfmove_clock;
  int plies_from_null;
};

// Check information for the side to move, computed once per node.
struct CheckContext {
  Bitboard discovered_candidates;
  Bitboard pinned;
  Bitboard check_squares[8];
  Square enemy_king;
};

// Global key and piece-square tables, filled by init_position_tables().
extern Key Zobrist[16][64];
extern Key ZobristEp[64];
extern Key ZobristCastling[16];
extern Key ZobristSide;
extern Key ZobristExclusion;
extern Score PieceSquare[16][64];
extern const char PieceLetters[];  // " PNBRQK  pnbrqk  ."

// Draws the hashing keys and builds the piece-square table; after build_bitboards().
void init_position_tables();

// Why a FEN cannot be used by the engine; FEN_OK when it can.
enum FenProblem {
  FEN_OK,
  FEN_BAD_PLACEMENT,  // the placement field does not describe exactly 64 squares
  FEN_NO_SIDE,        // the side-to-move field is missing
  FEN_KING_COUNT,     // a colour without exactly one king
  FEN_PAWN_ON_EDGE,   // a pawn on the first or last rank
  FEN_TOO_MANY,       // over 16 pieces, 8 pawns or the promotions the missing pawns allow
  FEN_OPPONENT_IN_CHECK
};

// Checks a FEN text before it is set up; text_of_fen_problem gives the reason in words.
FenProblem check_fen(const std::string& fen);
const char* text_of_fen_problem(FenProblem problem);

class Position {
 public:
  // The board three ways (square array, bitboards, piece lists with each square's slot),
  // the castling geometry fixed at set-up, and the current state record.
  Piece board[64];
  Bitboard type_occupancy[8];
  Bitboard color_occupancy[2];
  Bitboard occupied;
  int piece_count[16];
  Square piece_squares[16][16];
  int list_index[64];
  int castling_mask[64];
  Square castling_rook[16];
  Bitboard castling_path[16];  // by right: squares king and rook cross, which must be empty
  PositionState root_state;
  uint64_t nodes;
  int game_ply;
  Color side_to_move;
  int thread_index;
  PositionState* state;
  bool chess960;

  Position() { clear_all(); }
  Position(const Position&) = delete;
  Position& operator=(const Position&) = delete;

  // Set-up and text (position.cpp).
  void clear();
  void set_from_fen(const std::string& fen, bool is_chess960);
  std::string fen_text() const;
  void copy_position(const Position& source, int thread);
  void flip();
  std::string print_board() const;

  Key full_key() const;
  Key full_pawn_key() const;
  Key full_material_key() const;
  Score full_psq_score() const;
  Value full_non_pawn_material(Color c) const;
  // Every invariant of the record: lists, bitboards, keys, scores and checkers.
  bool position_is_ok() const;

  // Queries.
  Piece piece_on(Square s) const { return board[s]; }
  bool is_empty(Square s) const { return board[s] == NO_PIECE; }
  Bitboard pieces() const { return occupied; }
  // Pieces of a type (both colours), of two types, of a colour; then of a colour and type(s).
  Bitboard type_pieces(PieceType pt) const { return type_occupancy[pt]; }
  Bitboard type_pieces(PieceType a, PieceType b) const {
    return type_occupancy[a] | type_occupancy[b];
  }
  Bitboard color_pieces(Color c) const { return color_occupancy[c]; }
  Bitboard pieces(Color c, PieceType pt) const { return color_occupancy[c] & type_occupancy[pt]; }
  Bitboard pieces(Color c, PieceType a, PieceType b) const {
    return color_occupancy[c] & (type_occupancy[a] | type_occupancy[b]);
  }
  Square king_square(Color c) const { return piece_squares[make_piece(c, KING)][0]; }
  int count(Piece p) const { return piece_count[p]; }
  int count(Color c, PieceType pt) const { return piece_count[make_piece(c, pt)]; }
  const Square* squares(Piece p) const { return piece_squares[p]; }
  const Square* squares(Color c, PieceType pt) const { return piece_squares[make_piece(c, pt)]; }
  Color side() const { return side_to_move; }
  int castling_rights() const { return state->castling; }
  bool can_castle(CastlingRight r) const { return (state->castling & r) != 0; }
  bool can_castle_any(Color c) const { return (state->castling & color_rights(c)) != 0; }
  Square rook_of_right(CastlingRight r) const { return castling_rook[r]; }
  Square ep_square() const { return state->ep_square; }
  int rule50() const { return state->halfmove_clock; }
  int plies_from_null() const { return state->plies_from_null; }
  PieceType captured_type() const { return state->captured; }
  Key key() const { return state->key; }
  Key pawn_key() const { return state->pawn_key; }
  Key material_key() const { return state->material_key; }
  // The key after pseudo-legal move m, for loading its table entry ahead of make_move: exact
  // unless the move changes castling rights, sets an en-passant square, castles, promotes or
  // captures en passant.
  Key key_after(Move m) const {
    const Square from = from_square(m), to = to_square(m);
    const Piece p = board[from], victim = board[to];
    Key k = state->key ^ ZobristSide ^ Zobrist[p][from] ^ Zobrist[p][to];
    if (victim != NO_PIECE) k ^= Zobrist[victim][to];
    if (state->ep_square != NO_SQUARE) k ^= ZobristEp[state->ep_square];
    return k;
  }
  // The key with the exclusion component, used while a move is excluded from a search.
  Key exclusion_key() const { return state->key ^ ZobristExclusion; }
  Value non_pawn_material(Color c) const { return state->non_pawn_material[c]; }
  Score psq_score() const { return state->psq_score; }
  Bitboard checkers() const { return state->checkers; }
  bool in_check() const { return state->checkers != 0; }
  uint64_t node_count() const { return nodes; }
  int thread() const { return thread_index; }
  bool is_chess960() const { return chess960; }
  Piece moved_piece(Move m) const { return board[from_square(m)]; }
  bool is_capture(Move m) const {
    return (board[to_square(m)] != NO_PIECE && kind_of(m) != CASTLING) || kind_of(m) == EN_PASSANT;
  }
  bool is_capture_or_promotion(Move m) const { return kind_of(m) == PROMOTION || is_capture(m); }

  // Making and unmaking moves (make_move.cpp).
  void make_move(Move m, PositionState& new_state, const CheckContext& ctx, bool gives_check_flag);
  void make_move(Move m, PositionState& new_state);
  void unmake_move(Move m);
  void make_null_move(NullMoveBackup& backup);
  void unmake_null_move(const NullMoveBackup& backup);

  // Attacks, legality and checks (legality.cpp).
  Bitboard attackers(Square s, Bitboard occ) const;
  Bitboard attackers(Square s) const { return attackers(s, occupied); }
  Bitboard piece_attacks(Piece p, Square s, Bitboard occ) const;
  Bitboard pinned_set() const;
  CheckContext make_check_context() const;
  // The common cases are inline: the search asks both questions of nearly every move.
  bool gives_check(Move m, const CheckContext& ctx) const {
    const Square from = from_square(m), to = to_square(m);
    const PieceType pt = type_of(board[from]);
    // A direct check from the target square.
    if (ctx.check_squares[pt] & SquareMask[to]) return true;
    // A discovered check: a pawn or king gives one only by leaving the line it blocks; any
    // other piece checks wherever it goes (a queen moving along the line checks herself).
    if ((ctx.discovered_candidates & SquareMask[from]) &&
        ((pt != PAWN && pt != KING) || !on_one_line(from, to, ctx.enemy_king)))
      return true;
    return kind_of(m) != NORMAL && special_move_gives_check(m, ctx);
  }
  bool is_legal(Move m, Bitboard pinned) const {
    const Square from = from_square(m), k = king_square(side_to_move);
    if (kind_of(m) == EN_PASSANT || from == k) return king_or_en_passant_is_legal(m);
    // Other pieces: a pinned piece may only move along its pin line.
    return !(pinned & SquareMask[from]) || on_one_line(from, to_square(m), k);
  }
  bool move_attacks(Move m, Square s) const;

  // Queries that consult the legal move list (movegen/position_queries.cpp).
  bool is_plausible(Move m) const;
  bool is_drawn() const;

  // Static exchange evaluation (exchange.cpp).
  Value static_exchange(Move m) const;
  Value static_exchange_sign(Move m) const;

 private:
  // The rest of gives_check: promotions, en passant and castling, past the direct and
  // discovered checks.
  bool special_move_gives_check(Move m, const CheckContext& ctx) const;
  // The rest of is_legal: en passant and king moves.
  bool king_or_en_passant_is_legal(Move m) const;
  void clear_all();
  void place_piece(Piece p, Square s);
  // Piece lists stay dense: a square joins at the end of its list, and a leaving square's
  // slot is taken by the list's last square, whose old slot goes back to NO_SQUARE.
  void list_add(Piece p, Square s) {
    list_index[s] = piece_count[p];
    piece_squares[p][piece_count[p]++] = s;
  }
  void list_remove(Piece p, Square s) {
    const Square last = piece_squares[p][--piece_count[p]];
    list_index[last] = list_index[s];
    piece_squares[p][list_index[s]] = last;
    piece_squares[p][piece_count[p]] = NO_SQUARE;
  }
  void add_castling_right(Color c, Square rook_square);
  void compute_state_from_scratch();
};

// Squares of a castling move: the king's and rook's destinations for a king-takes-rook code.
void castling_destinations(Color us, Square kfrom, Square rfrom, Square& kto, Square& rto);

// Square of the pawn taken by an en-passant capture of colour us landing on to.
inline Square en_passant_victim(Color us, Square to) { return to - pawn_push(us); }
