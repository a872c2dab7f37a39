// Material table: per-thread cache of everything that depends only on the piece counts
// (imbalance, game phase, scale factors, specialised endgame functions, space weight).
#pragma once

#include <cstdint>

#include "core/types.h"
#include "eval/simple_hash.h"

class Position;
template <typename T>
class EndgameBase;
class EndgameRegistry;

// One entry, 32 bytes. A slot never filled has filled == false and is never a hit.
struct MaterialInfo {
  Key key;
  int16_t imbalance;
  uint8_t scale[2];
  bool filled;
  EndgameBase<Value>* evaluator;
  EndgameBase<ScaleFactor>* scaler[2];
  int space_factor;
  Phase phase;

  Score imbalance_score() const { return pack_score(imbalance, imbalance); }
};

// 8192 entries plus the thread's endgame registry, which the table owns.
class MaterialInfoTable : public SimpleHash<MaterialInfo, 8192> {
 public:
  MaterialInfoTable() = default;
  ~MaterialInfoTable() override;

  // Allocates the entries and builds the registry on first call; later calls do nothing.
  void allocate();
  // The entry for the position's material key, computed on a miss.
  MaterialInfo& probe_material(const Position& pos);

 private:
  EndgameRegistry* registry_ = nullptr;
};
