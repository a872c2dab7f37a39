// Making and unmaking moves: every representation of the Position is updated incrementally,
// castling is carried out for any Chess960 placement, and null moves pass the turn.
#include <cassert>
#include <cstddef>
#include <cstring>

#include "position/position.h"

void Position::make_move(Move m, PositionState& new_state) {
  const CheckContext ctx = make_check_context();
  make_move(m, new_state, ctx, gives_check(m, ctx));
}

// With assertions on, the position is checked against its from-scratch values before and
// after every move, null moves included: an incremental update that goes wrong is caught at
// the move that made it.
void Position::make_move(Move m, PositionState& new_state, const CheckContext& ctx,
                         bool gives_check_flag) {
  assert(position_is_ok());
  // 1. The new state starts as a copy of the fields that only change by increments; the
  //    others are written below, and the old state stays as it is for unmake_move.
  //    Those fields come first in the record, so they are copied as one block.
  nodes += 1;
  //    The two counters are read from the old record: read back from the new one, they
  //    would straddle two of the block's stores and wait for both to retire.
  const int halfmove_clock = state->halfmove_clock, plies_from_null = state->plies_from_null;
  std::memcpy(static_cast<void*>(&new_state), state, offsetof(PositionState, key));
  new_state.halfmove_clock = halfmove_clock + 1;
  new_state.plies_from_null = plies_from_null + 1;
  new_state.previous = state;
  state = &new_state;

  Key k = state->previous->key ^ ZobristSide;
  const Color us = side_to_move, them = opponent(us);
  const Square from = from_square(m), to = to_square(m);
  const Piece piece = board[from];
  const PieceType pt = type_of(piece);

  if (kind_of(m) == CASTLING) {
    // 2. Castling, complete in this branch: king takes its own rook; both are lifted
    //    before either is put down, so Chess960 placements where destinations overlap the
    //    start squares work as well.
    const Square kfrom = from, rfrom = to;
    Square kto, rto;
    castling_destinations(us, kfrom, rfrom, kto, rto);
    const Piece king = make_piece(us, KING), rook = make_piece(us, ROOK);
    color_occupancy[us] = (color_occupancy[us] & ~SquareMask[kfrom] & ~SquareMask[rfrom]) |
                          SquareMask[kto] | SquareMask[rto];
    type_occupancy[ROOK] = (type_occupancy[ROOK] & ~SquareMask[rfrom]) | SquareMask[rto];
    type_occupancy[KING] = (type_occupancy[KING] & ~SquareMask[kfrom]) | SquareMask[kto];
    occupied = color_occupancy[WHITE] | color_occupancy[BLACK];
    board[rfrom] = board[kfrom] = NO_PIECE;
    board[kto] = king;
    board[rto] = rook;
    const int king_slot = list_index[kfrom], rook_slot = list_index[rfrom];
    piece_squares[king][king_slot] = kto;
    piece_squares[rook][rook_slot] = rto;
    list_index[kto] = king_slot;
    list_index[rto] = rook_slot;
    state->captured = NO_PIECE_TYPE;
    state->psq_score += PieceSquare[king][kto] - PieceSquare[king][kfrom] + PieceSquare[rook][rto] -
                        PieceSquare[rook][rfrom];
    k ^= Zobrist[king][kfrom] ^ Zobrist[king][kto] ^ Zobrist[rook][rto] ^ Zobrist[rook][rfrom];
    if (state->ep_square != NO_SQUARE) {
      k ^= ZobristEp[state->ep_square];
      state->ep_square = NO_SQUARE;
    }
    const int rights = state->castling & castling_mask[kfrom];
    k ^= ZobristCastling[state->castling] ^ ZobristCastling[rights];
    state->castling = rights;
    state->halfmove_clock = 0;
    state->key = k;
    side_to_move = them;
    state->checkers = attackers(king_square(them)) & color_occupancy[us];
    state->psq_score += them == WHITE ? TEMPO_SCORE : -TEMPO_SCORE;
    assert(position_is_ok());
    return;
  }

  // 3. Capture, including en passant, whose victim stands behind the target square. The
  //    victim leaves first, so that step 5 finds the target square empty.
  PieceType captured = NO_PIECE_TYPE;
  Square capsq = to;
  if (kind_of(m) == EN_PASSANT) {
    capsq = en_passant_victim(us, to);
    board[capsq] = NO_PIECE;
    captured = PAWN;
  } else {
    captured = type_of(board[to]);
  }
  if (captured) {
    const Piece cp = make_piece(them, captured);
    if (captured != PAWN) state->non_pawn_material[them] -= MgPieceValue[cp];
    color_occupancy[them] ^= SquareMask[capsq];
    type_occupancy[captured] ^= SquareMask[capsq];
    occupied ^= SquareMask[capsq];
    list_remove(cp, capsq);
    k ^= Zobrist[cp][capsq];
    if (captured == PAWN) state->pawn_key ^= Zobrist[cp][capsq];
    state->material_key ^= Zobrist[cp][piece_count[cp]];
    state->psq_score -= PieceSquare[cp][capsq];
    state->halfmove_clock = 0;
  }

  // 4. Key of the move itself, the expired en-passant square and the castling rights lost
  //    by a move from or onto a king's or rook's start square.
  k ^= Zobrist[piece][from] ^ Zobrist[piece][to];
  if (state->ep_square != NO_SQUARE) {
    k ^= ZobristEp[state->ep_square];
    state->ep_square = NO_SQUARE;
  }
  if (state->castling && (castling_mask[from] & castling_mask[to]) != ALL_CASTLING_RIGHTS) {
    const int rights = state->castling & castling_mask[from] & castling_mask[to];
    k ^= ZobristCastling[state->castling] ^ ZobristCastling[rights];
    state->castling = rights;
  }

  // 5. One XOR of the from-to pair moves the piece in each bitboard; its list entry
  //    follows it.
  const Bitboard from_to = SquareMask[from] | SquareMask[to];
  color_occupancy[us] ^= from_to;
  type_occupancy[pt] ^= from_to;
  occupied ^= from_to;
  board[to] = piece;
  board[from] = NO_PIECE;
  list_index[to] = list_index[from];
  piece_squares[piece][list_index[to]] = to;

  // 6. Pawn moves reset the fifty-move count and change the pawn key. A double step sets
  //    the en-passant square only when an enemy pawn can use it, so that the key stays the
  //    same for the same position. A promotion swaps the pawn for the new piece.
  if (pt == PAWN) {
    const Piece our_pawn = piece;
    if ((to ^ from) == 16) {
      const Square passed = from + pawn_push(us);
      if (LeaperAttacks[our_pawn][passed] & pieces(them, PAWN)) {
        state->ep_square = (from + to) / 2;
        k ^= ZobristEp[state->ep_square];
      }
    }
    if (kind_of(m) == PROMOTION) {
      const PieceType q = promotion_type(m);
      const Piece qp = make_piece(us, q);
      type_occupancy[PAWN] ^= SquareMask[to];
      type_occupancy[q] |= SquareMask[to];
      board[to] = qp;
      list_remove(our_pawn, to);
      state->material_key ^=
          Zobrist[our_pawn][piece_count[our_pawn]] ^ Zobrist[qp][piece_count[qp]];
      list_add(qp, to);
      k ^= Zobrist[our_pawn][to] ^ Zobrist[qp][to];
      state->pawn_key ^= Zobrist[our_pawn][to];
      state->psq_score += PieceSquare[qp][to] - PieceSquare[our_pawn][to];
      state->non_pawn_material[us] += MgPieceValue[q];
    }
    state->pawn_key ^= Zobrist[our_pawn][from] ^ Zobrist[our_pawn][to];
    state->halfmove_clock = 0;
  }

  // 7. Score, key and, when the caller says the move checks, the checking pieces: a normal
  //    move checks from its target square or uncovers a slider; the special kinds are
  //    worked out from scratch.
  state->psq_score += PieceSquare[piece][to] - PieceSquare[piece][from];
  state->captured = captured;
  state->key = k;
  state->checkers = 0;
  if (gives_check_flag) {
    if (kind_of(m) != NORMAL) {
      state->checkers = attackers(ctx.enemy_king) & color_occupancy[us];
    } else {
      if (ctx.check_squares[pt] & SquareMask[to]) state->checkers = SquareMask[to];
      if (ctx.discovered_candidates & SquareMask[from]) {
        if (pt != ROOK)
          state->checkers |= rook_attacks(ctx.enemy_king, occupied) & pieces(us, ROOK, QUEEN);
        if (pt != BISHOP)
          state->checkers |= bishop_attacks(ctx.enemy_king, occupied) & pieces(us, BISHOP, QUEEN);
      }
    }
  }

  // 8. Turn, and the tempo bonus moves to the new side to move.
  side_to_move = them;
  state->psq_score += them == WHITE ? TEMPO_SCORE : -TEMPO_SCORE;
  assert(position_is_ok());
}

// Keys, scores, rights and the captured type live in the state record, so unmaking only puts
// the pieces back and steps to the previous record.
void Position::unmake_move(Move m) {
  side_to_move = opponent(side_to_move);
  const Color us = side_to_move, them = opponent(us);
  const Square from = from_square(m), to = to_square(m);

  if (kind_of(m) == CASTLING) {
    const Square kfrom = from, rfrom = to;
    Square kto, rto;
    castling_destinations(us, kfrom, rfrom, kto, rto);
    const Piece king = make_piece(us, KING), rook = make_piece(us, ROOK);
    type_occupancy[KING] = (type_occupancy[KING] & ~SquareMask[kto]) | SquareMask[kfrom];
    type_occupancy[ROOK] = (type_occupancy[ROOK] & ~SquareMask[rto]) | SquareMask[rfrom];
    color_occupancy[us] = (color_occupancy[us] & ~SquareMask[kto] & ~SquareMask[rto]) |
                          SquareMask[kfrom] | SquareMask[rfrom];
    occupied = color_occupancy[WHITE] | color_occupancy[BLACK];
    const int king_slot = list_index[kto], rook_slot = list_index[rto];
    board[rto] = board[kto] = NO_PIECE;
    board[kfrom] = king;
    board[rfrom] = rook;
    piece_squares[king][king_slot] = kfrom;
    piece_squares[rook][rook_slot] = rfrom;
    list_index[kfrom] = king_slot;
    list_index[rfrom] = rook_slot;
    state = state->previous;
    assert(position_is_ok());
    return;
  }

  if (kind_of(m) == PROMOTION) {
    const PieceType q = promotion_type(m);
    const Piece qp = make_piece(us, q), our_pawn = make_piece(us, PAWN);
    type_occupancy[q] ^= SquareMask[to];
    type_occupancy[PAWN] |= SquareMask[to];
    list_remove(qp, to);
    list_add(our_pawn, from);
    board[from] = our_pawn;
    const Bitboard from_to = SquareMask[from] | SquareMask[to];
    color_occupancy[us] ^= from_to;
    type_occupancy[PAWN] ^= from_to;
    occupied ^= from_to;
    board[to] = NO_PIECE;
  } else {
    const Piece piece = board[to];
    const Bitboard from_to = SquareMask[from] | SquareMask[to];
    color_occupancy[us] ^= from_to;
    type_occupancy[type_of(piece)] ^= from_to;
    occupied ^= from_to;
    board[from] = piece;
    list_index[from] = list_index[to];
    board[to] = NO_PIECE;
    piece_squares[piece][list_index[from]] = from;
  }

  if (state->captured) {
    const Square capsq = kind_of(m) == EN_PASSANT ? en_passant_victim(us, to) : to;
    const Piece cp = make_piece(them, state->captured);
    board[capsq] = cp;
    color_occupancy[them] |= SquareMask[capsq];
    type_occupancy[state->captured] |= SquareMask[capsq];
    occupied |= SquareMask[capsq];
    list_add(cp, capsq);
  }
  state = state->previous;
  assert(position_is_ok());
}

void Position::make_null_move(NullMoveBackup& backup) {
  assert(!in_check());
  backup.key = state->key;
  backup.psq_score = state->psq_score;
  backup.ep_square = state->ep_square;
  backup.halfmove_clock = state->halfmove_clock;
  backup.plies_from_null = state->plies_from_null;

  side_to_move = opponent(side_to_move);
  if (state->ep_square != NO_SQUARE) state->key ^= ZobristEp[state->ep_square];
  state->key ^= ZobristSide;
  state->halfmove_clock += 1;
  state->ep_square = NO_SQUARE;
  state->plies_from_null = 0;
  state->psq_score += side_to_move == WHITE ? TEMPO_SCORE : -TEMPO_SCORE;
  assert(position_is_ok());
}

void Position::unmake_null_move(const NullMoveBackup& backup) {
  state->key = backup.key;
  state->psq_score = backup.psq_score;
  state->ep_square = backup.ep_square;
  state->halfmove_clock = backup.halfmove_clock;
  state->plies_from_null = backup.plies_from_null;
  side_to_move = opponent(side_to_move);
  assert(position_is_ok());
}
