// Core types: squares, colours, pieces, moves, castling rights, values, packed scores,
// phase, depth, keys, bitboards and move-list elements, with their fixed numeric encodings.
#pragma once

#include <cstdint>
#include <string>

using Bitboard = uint64_t;
using Key = uint64_t;

using Square = int32_t;
using File = int32_t;
using Rank = int32_t;
using Color = int32_t;
using PieceType = int32_t;
using Piece = int32_t;
using Move = int32_t;
using MoveKind = int32_t;
using CastlingRight = int32_t;
using Value = int32_t;
using Score = int32_t;
using Phase = int32_t;
using Depth = int32_t;
using ScaleFactor = uint8_t;

// Squares a1 = 0 .. h8 = 63, rank by rank from White's side.
// clang-format off
enum : Square {
  SQ_A1, SQ_B1, SQ_C1, SQ_D1, SQ_E1, SQ_F1, SQ_G1, SQ_H1,
  SQ_A2, SQ_B2, SQ_C2, SQ_D2, SQ_E2, SQ_F2, SQ_G2, SQ_H2,
  SQ_A3, SQ_B3, SQ_C3, SQ_D3, SQ_E3, SQ_F3, SQ_G3, SQ_H3,
  SQ_A4, SQ_B4, SQ_C4, SQ_D4, SQ_E4, SQ_F4, SQ_G4, SQ_H4,
  SQ_A5, SQ_B5, SQ_C5, SQ_D5, SQ_E5, SQ_F5, SQ_G5, SQ_H5,
  SQ_A6, SQ_B6, SQ_C6, SQ_D6, SQ_E6, SQ_F6, SQ_G6, SQ_H6,
  SQ_A7, SQ_B7, SQ_C7, SQ_D7, SQ_E7, SQ_F7, SQ_G7, SQ_H7,
  SQ_A8, SQ_B8, SQ_C8, SQ_D8, SQ_E8, SQ_F8, SQ_G8, SQ_H8,
  NO_SQUARE
};
// clang-format on

enum : File { FILE_A, FILE_B, FILE_C, FILE_D, FILE_E, FILE_F, FILE_G, FILE_H };
enum : Rank { RANK_1, RANK_2, RANK_3, RANK_4, RANK_5, RANK_6, RANK_7, RANK_8 };

enum : Color { WHITE = 0, BLACK = 1, NO_COLOR = 2 };

enum : PieceType {
  NO_PIECE_TYPE = 0,
  PAWN = 1,
  KNIGHT = 2,
  BISHOP = 3,
  ROOK = 4,
  QUEEN = 5,
  KING = 6
};

// Piece code = colour * 8 + type; an empty square holds NO_PIECE (16), whose colour reads 2.
// clang-format off
enum : Piece {
  W_PAWN = 1, W_KNIGHT, W_BISHOP, W_ROOK, W_QUEEN, W_KING,
  B_PAWN = 9, B_KNIGHT, B_BISHOP, B_ROOK, B_QUEEN, B_KING,
  NO_PIECE = 16
};
// clang-format on

// Move: bits 0-5 to, 6-11 from, 12-13 promotion type - 2, 14-15 kind.
enum : MoveKind { NORMAL = 0, PROMOTION = 1, EN_PASSANT = 2, CASTLING = 3 };
enum : Move { NO_MOVE = 0, NULL_MOVE = 65 };
constexpr int MOVE_KIND_MASK = 0xC000;
constexpr int MOVE_PROMOTION_FLAG = 0x4000;
constexpr int MOVE_EN_PASSANT_FLAG = 0x8000;
constexpr int MOVE_CASTLING_FLAG = 0xC000;

enum : CastlingRight {
  NO_CASTLING = 0,
  WHITE_KINGSIDE = 1,
  BLACK_KINGSIDE = 2,
  WHITE_QUEENSIDE = 4,
  BLACK_QUEENSIDE = 8,
  ALL_CASTLING_RIGHTS = 15
};

constexpr int PLY_LIMIT = 100;

// Thread indices: search threads 0 to 31, and one more record for the timer thread. Every
// per-thread table is indexed by the thread index a Position carries.
constexpr int MAX_SEARCH_THREADS = 32;
constexpr int TIMER_THREAD = MAX_SEARCH_THREADS;
constexpr int THREAD_RECORDS = MAX_SEARCH_THREADS + 1;
// The command loop's position evaluates ("eval") with tables of its own, beyond the pool's
// records, so that it never touches a searching thread's tables.
constexpr int COMMAND_THREAD = THREAD_RECORDS;

enum : Value {
  VALUE_ZERO = 0,
  VALUE_DRAW = 0,
  VALUE_DECISIVE = 15000,
  VALUE_MATE = 30000,
  VALUE_INFINITE = 30001,
  VALUE_NONE = 30002,
  VALUE_MATE_BOUND = VALUE_MATE - PLY_LIMIT,
  VALUE_MATED_BOUND = -VALUE_MATE_BOUND
};

enum : Phase { PHASE_MIN = 0, PHASE_MAX = 128 };
constexpr Value MIDGAME_MATERIAL = 15581;
constexpr Value ENDGAME_MATERIAL = 3998;

constexpr Depth DEPTH_PER_PLY = 2;
constexpr Depth NO_DEPTH = -254;

constexpr ScaleFactor SCALE_FACTOR_DRAW = 0;
constexpr ScaleFactor SCALE_FACTOR_NORMAL = 64;
constexpr ScaleFactor SCALE_FACTOR_MAX = 128;
constexpr ScaleFactor SCALE_FACTOR_NONE = 255;

constexpr int MOVE_LIST_SIZE = 256;

// Piece values by piece code; index 16 (NO_PIECE) reads 0.
constexpr Value PAWN_VALUE_MG = 198, PAWN_VALUE_EG = 258;
constexpr Value KNIGHT_VALUE_MG = 817, KNIGHT_VALUE_EG = 846;
constexpr Value BISHOP_VALUE_MG = 836, BISHOP_VALUE_EG = 857;
constexpr Value ROOK_VALUE_MG = 1270, ROOK_VALUE_EG = 1278;
constexpr Value QUEEN_VALUE_MG = 2521, QUEEN_VALUE_EG = 2558;

// clang-format off
constexpr Value MgPieceValue[17] = {
  0, PAWN_VALUE_MG, KNIGHT_VALUE_MG, BISHOP_VALUE_MG, ROOK_VALUE_MG, QUEEN_VALUE_MG, 0, 0,
  0, PAWN_VALUE_MG, KNIGHT_VALUE_MG, BISHOP_VALUE_MG, ROOK_VALUE_MG, QUEEN_VALUE_MG, 0, 0, 0
};
constexpr Value EgPieceValue[17] = {
  0, PAWN_VALUE_EG, KNIGHT_VALUE_EG, BISHOP_VALUE_EG, ROOK_VALUE_EG, QUEEN_VALUE_EG, 0, 0,
  0, PAWN_VALUE_EG, KNIGHT_VALUE_EG, BISHOP_VALUE_EG, ROOK_VALUE_EG, QUEEN_VALUE_EG, 0, 0, 0
};
// clang-format on

// A move-list element: the move and its ordering score (8 bytes).
struct ScoredMove {
  Move move;
  int32_t score;
};
static_assert(sizeof(ScoredMove) == 8, "move-list elements are 8 bytes");

// XOR masks that mirror a square: MIRROR_FILE swaps the a- and h-files, MIRROR_RANK the
// first and eighth ranks.
constexpr Square MIRROR_FILE = 7;
constexpr Square MIRROR_RANK = 56;

// Squares, files and ranks.
constexpr Square make_square(File f, Rank r) { return r * 8 + f; }
constexpr File file_of(Square s) { return s & 7; }
constexpr Rank rank_of(Square s) { return s >> 3; }
constexpr Square mirror(Square s) { return s ^ MIRROR_RANK; }
constexpr Square relative_square(Color c, Square s) { return s ^ (MIRROR_RANK * c); }
constexpr Rank relative_rank(Color c, Rank r) { return r ^ (7 * c); }
constexpr bool is_square(Square s) { return s >= SQ_A1 && s <= SQ_H8; }
// The dark squares, a1 among them: those whose file and rank have the same parity.
constexpr Bitboard DARK_SQUARES = 0xAA55AA55AA55AA55ULL;
constexpr bool is_dark_square(Square s) { return (DARK_SQUARES >> s) & 1; }
constexpr bool opposite_colors(Square a, Square b) {
  return is_dark_square(a) != is_dark_square(b);
}
std::string square_name(Square s);

// The square step of a pawn of colour c towards its last rank: +8 for White, -8 for Black.
constexpr int pawn_push(Color c) { return c == WHITE ? 8 : -8; }

// White space as the C library reads it: blank, tab, line feed, vertical tab, form feed,
// carriage return.
constexpr bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Colours and pieces.
constexpr Color opponent(Color c) { return c ^ 1; }
constexpr Piece make_piece(Color c, PieceType pt) { return c * 8 + pt; }
constexpr Color color_of(Piece p) { return p >> 3; }
constexpr PieceType type_of(Piece p) { return p & 7; }
constexpr bool is_slider(Piece p) { return type_of(p) >= BISHOP && type_of(p) <= QUEEN; }

// Moves.
constexpr Move encode_move(Square from, Square to) { return (from << 6) | to; }
constexpr Move encode_promotion(Square from, Square to, PieceType pt) {
  return MOVE_PROMOTION_FLAG | ((pt - KNIGHT) << 12) | (from << 6) | to;
}
constexpr Move encode_en_passant(Square from, Square to) {
  return MOVE_EN_PASSANT_FLAG | (from << 6) | to;
}
constexpr Move encode_castling(Square king, Square rook) {
  return MOVE_CASTLING_FLAG | (king << 6) | rook;
}
constexpr Square from_square(Move m) { return (m >> 6) & 63; }
constexpr Square to_square(Move m) { return m & 63; }
constexpr MoveKind kind_of(Move m) { return (m >> 14) & 3; }
constexpr PieceType promotion_type(Move m) { return ((m >> 12) & 3) + KNIGHT; }

// Castling rights of a colour.
constexpr CastlingRight kingside_right(Color c) { return WHITE_KINGSIDE << c; }
constexpr CastlingRight queenside_right(Color c) { return WHITE_QUEENSIDE << c; }
constexpr CastlingRight color_rights(Color c) { return 5 << c; }

// Packed scores: mg * 65536 + eg, the end-game half may borrow from the upper half.
constexpr Score pack_score(int mg, int eg) { return static_cast<Score>(mg * 65536 + eg); }
constexpr Value score_eg(Score s) { return (s & 0x7FFF) - (s & 0x8000); }
constexpr Value score_mg(Score s) { return (s + 0x8000) >> 16; }
constexpr Score divide_score(Score s, int n) {
  return pack_score(score_mg(s) / n, score_eg(s) / n);
}

constexpr Score TEMPO_SCORE = pack_score(48, 22);

static_assert(pack_score(1, -1) == 65535, "score packing borrows from the upper half");
static_assert(score_mg(pack_score(1, -1)) == 1 && score_eg(pack_score(1, -1)) == -1, "unpack");
static_assert(score_mg(pack_score(-1, 1)) == -1 && score_eg(pack_score(-1, 1)) == 1, "unpack");
static_assert(-pack_score(1, -1) == pack_score(-1, 1), "negation is packed negation");
static_assert(TEMPO_SCORE == 0x00300016, "tempo bonus");
static_assert(encode_castling(SQ_E1, SQ_H1) == (0xC000 | (4 << 6) | 7), "castling code");
static_assert(from_square(NULL_MOVE) == SQ_B1 && to_square(NULL_MOVE) == SQ_B1, "null move");
static_assert(is_dark_square(SQ_A1) && is_dark_square(SQ_H8) && !is_dark_square(SQ_H1), "colours");
static_assert(SQ_E2 + pawn_push(WHITE) == SQ_E3 && SQ_E7 + pawn_push(BLACK) == SQ_E6, "pushes");

// Game phase from the non-pawn material of both sides (middle-game values).
constexpr Phase phase_from_material(Value npm) {
  return npm >= MIDGAME_MATERIAL ? PHASE_MAX
         : npm <= ENDGAME_MATERIAL
             ? PHASE_MIN
             : ((npm - ENDGAME_MATERIAL) * PHASE_MAX) / (MIDGAME_MATERIAL - ENDGAME_MATERIAL);
}
