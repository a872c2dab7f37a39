// Evaluation trace: the text of the "eval" breakdown, term by term for both colours, with the
// king-danger margins, the scaling and the final value.
#pragma once

#include <string>

class Position;

// The breakdown of the position's evaluation with the current weights, using the tables of
// the position's thread; the caller prints it followed by an end of line.
std::string evaluation_report(const Position& pos);
