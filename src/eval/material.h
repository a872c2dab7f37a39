// Material table: per-thread cache of everything that depends only on the piece counts
// (imbalance, game phase, scale factors, specialised endgame functions, space weight).
#pragma once

#include <cstdint>

#include "core/types.h"
#include "endgame/endgame.h"
#include "eval/simple_hash.h"
#include "position/position.h"

// One entry, 32 bytes, keyed by the material key. A slot never filled has filled == false and
// is never a hit, whatever its key (bare kings have material key 0). The endgame references
// read like pointers to the process-wide objects; null means none.
struct alignas(32) MaterialInfo {
  Key key;
  int16_t imbalance;  // added to the evaluation as the Score (imbalance, imbalance)
  uint8_t scale[2];   // end-game factor per colour when it is the stronger side; 64 = normal
  bool filled;
  EndgameRef<Value> evaluator;        // replaces the whole evaluation when set
  EndgameRef<ScaleFactor> scaler[2];  // per colour, applies when it is the stronger side
  int space_factor;                   // weight of the space term; 0 = skipped
  Phase phase;                        // 0 (end game) .. 128 (middle game)

  Score imbalance_score() const { return pack_score(imbalance, imbalance); }
};
static_assert(sizeof(MaterialInfo) == 32, "a material entry is 32 bytes");

// 8192 entries plus the thread's endgame registry, which the table owns. Only its own thread
// probes it; a miss overwrites the slot.
class MaterialInfoTable : public SimpleHash<MaterialInfo, 8192> {
 public:
  MaterialInfoTable() = default;
  ~MaterialInfoTable() override;

  // Allocates the entries and builds the registry on first call; later calls do nothing.
  void allocate();
  // The entry for the position's material key, computed on a miss. The reference stays
  // valid until the next probe of this table. The hit test is inline: nearly every probe of
  // a search hits.
  MaterialInfo& probe_material(const Position& pos) {
    const Key key = pos.material_key();
    MaterialInfo& e = *slot(key);
    return e.filled && e.key == key ? e : fill_entry(pos, e);
  }

 private:
  MaterialInfo& fill_entry(const Position& pos, MaterialInfo& e);

  EndgameRegistry* registry_ = nullptr;
};
