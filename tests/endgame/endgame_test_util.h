// Endgame test helpers: positions from FEN, the colour-mirrored twin of a position, and the
// material-table objects attached to a position.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "endgame/endgame.h"
#include "eval/material.h"
#include "position/position.h"

// Sets up a FEN that must describe a usable position.
inline void set_position(Position& pos, const std::string& fen) {
  ASSERT_EQ(check_fen(fen), FEN_OK) << fen;
  pos.set_from_fen(fen, false);
}

// The same FEN set up and colour-mirrored (White and Black, top and bottom exchanged).
inline void set_flipped(Position& pos, const std::string& fen) {
  set_position(pos, fen);
  pos.flip();
}

// The material entry of a position computed afresh in a table shared by these tests.
inline MaterialInfo& fresh_material_entry(const Position& pos) {
  static MaterialInfoTable table;
  table.allocate();
  table.clear_entries();
  return table.probe_material(pos);
}
