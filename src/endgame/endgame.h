// Endgame knowledge: the evaluation and scaling functions for named material configurations,
// the process-wide objects that carry them, and the registry that finds them by material key.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>

#include "core/types.h"

class Position;

// 0 to 9 replace the whole evaluation (Value); 11 to 20 scale the end-game score (ScaleFactor).
enum EndgameType : int {
  LONE_KING_MATE = 0,
  KBNK = 1,
  KPK = 2,
  KRKP = 3,
  KRKB = 4,
  KRKN = 5,
  KQKR = 6,
  KBBKN = 7,
  KNNK = 8,
  MINOR_PIECES_ONLY = 9,
  SCALING_FUNCTIONS = 10,  // separates the two groups; no function has this type
  WRONG_BISHOP_ROOK_PAWNS = 11,
  QUEEN_VS_ROOK_FORTRESS = 12,
  KRPKR = 13,
  KRPPKRP = 14,
  PAWNS_VS_BARE_KING = 15,
  KBPKB = 16,
  KBPPKB = 17,
  KBPKN = 18,
  KNPK = 19,
  PAWN_VS_PAWN = 20
};

// A Value result is from the side to move's view; a ScaleFactor result scales the attacker's
// end-game score (0 draw, 64 normal, 128 largest, 255 no opinion).
template <typename T>
class EndgameBase {
 public:
  virtual ~EndgameBase() = default;
  virtual Color attacker_color() const = 0;
  virtual T apply(const Position& pos) const = 0;
};

template <EndgameType E>
using EndgameResult = std::conditional_t<(E < SCALING_FUNCTIONS), Value, ScaleFactor>;

// The function of one type for one attacking colour; immutable once made.
template <EndgameType E>
class Endgame : public EndgameBase<EndgameResult<E>> {
  static_assert(E != SCALING_FUNCTIONS, "type 10 separates the groups");

 public:
  constexpr explicit Endgame(Color c) : attacker(c), defender(opponent(c)) {}
  Color attacker_color() const override { return attacker; }
  EndgameResult<E> apply(const Position& pos) const override;

 private:
  const Color attacker;
  const Color defender;
};

// Value functions (endgame_values.cpp).
template <>
Value Endgame<LONE_KING_MATE>::apply(const Position& pos) const;
template <>
Value Endgame<KBNK>::apply(const Position& pos) const;
template <>
Value Endgame<KPK>::apply(const Position& pos) const;
template <>
Value Endgame<KRKP>::apply(const Position& pos) const;
template <>
Value Endgame<KRKB>::apply(const Position& pos) const;
template <>
Value Endgame<KRKN>::apply(const Position& pos) const;
template <>
Value Endgame<KQKR>::apply(const Position& pos) const;
template <>
Value Endgame<KBBKN>::apply(const Position& pos) const;
template <>
Value Endgame<KNNK>::apply(const Position& pos) const;
template <>
Value Endgame<MINOR_PIECES_ONLY>::apply(const Position& pos) const;

// Scaling functions (endgame_scaling.cpp).
template <>
ScaleFactor Endgame<WRONG_BISHOP_ROOK_PAWNS>::apply(const Position& pos) const;
template <>
ScaleFactor Endgame<QUEEN_VS_ROOK_FORTRESS>::apply(const Position& pos) const;
template <>
ScaleFactor Endgame<KRPKR>::apply(const Position& pos) const;
template <>
ScaleFactor Endgame<KRPPKRP>::apply(const Position& pos) const;
template <>
ScaleFactor Endgame<PAWNS_VS_BARE_KING>::apply(const Position& pos) const;
template <>
ScaleFactor Endgame<KBPKB>::apply(const Position& pos) const;
template <>
ScaleFactor Endgame<KBPPKB>::apply(const Position& pos) const;
template <>
ScaleFactor Endgame<KBPKN>::apply(const Position& pos) const;
template <>
ScaleFactor Endgame<KNPK>::apply(const Position& pos) const;
template <>
ScaleFactor Endgame<PAWN_VS_PAWN>::apply(const Position& pos) const;

// The process-wide object of every type and attacking colour. They are immutable, built
// before start-up code runs and shared by all threads; null for a type outside the group.
EndgameBase<Value>* value_endgame(EndgameType type, Color attacker);
EndgameBase<ScaleFactor>* scaling_endgame(EndgameType type, Color attacker);

// Ids of the objects of one group: 0 is none, then 1 + 2 x (type - first type) + attacker.
constexpr int ENDGAME_OBJECT_IDS = 21;

// A one-byte reference to a process-wide object that reads like a pointer (id 0 = none), so
// that a material-table entry stays 32 bytes. Converting a pointer costs a short search and
// happens only when an entry is computed.
template <typename T>
class EndgameRef {
 public:
  EndgameRef() = default;
  EndgameRef(EndgameBase<T>* object) : id_(id_of(object)) {}
  operator EndgameBase<T>*() const { return Objects[id_]; }
  EndgameBase<T>* operator->() const { return Objects[id_]; }

  // The process-wide objects of the group by id (endgame.cpp).
  static EndgameBase<T>* const Objects[ENDGAME_OBJECT_IDS];

 private:
  static uint8_t id_of(const EndgameBase<T>* object) {
    for (int id = 1; id < ENDGAME_OBJECT_IDS; ++id)
      if (Objects[id] == object) return static_cast<uint8_t>(id);
    return 0;
  }

  uint8_t id_ = 0;
};
template <>
EndgameBase<Value>* const EndgameRef<Value>::Objects[ENDGAME_OBJECT_IDS];
template <>
EndgameBase<ScaleFactor>* const EndgameRef<ScaleFactor>::Objects[ENDGAME_OBJECT_IDS];

// Material key of a configuration code ("KBPKN": attacker's pieces, then defender's) with
// the given colour attacking.
Key code_material_key(const std::string& code, Color attacker);

// The fourteen configurations known by exact material, each under the keys of both attacking
// colours. Built once per material table; lookups never change it. The objects it refers to
// are the process-wide ones above.
class EndgameRegistry {
 public:
  EndgameRegistry();

  EndgameBase<Value>* value_evaluator_for(Key material_key) const;
  EndgameBase<ScaleFactor>* scaler_for(Key material_key) const;
  int size() const { return static_cast<int>(values_.size() + scalers_.size()); }

 private:
  void enroll(const char* code, EndgameType type);

  std::map<Key, EndgameBase<Value>*> values_;
  std::map<Key, EndgameBase<ScaleFactor>*> scalers_;
};
