// Evaluation trace: formats the terms recorded by a traced evaluation as the breakdown table.
#include "eval/trace.h"

#include <cstdarg>
#include <cstdio>

#include "core/types.h"
#include "eval/evaluate.h"

namespace {

// Values reach the user in pawns of this many value units.
constexpr double PAWN_UNITS = 198.0;
constexpr double PERCENT = 100.0;

// For a total_only row append_row prints the White slot alone, in the Total column, with dashes
// under both colours.
struct TraceRow {
  TraceTerm term;
  const char* name;
  bool total_only;
};

// The report prints the rows in this order; a name longer than 20 characters would push its bars
// out of line.
constexpr TraceRow TraceRows[] = {
    {TERM_MATERIAL, "Material, PST, Tempo", true},
    {TERM_IMBALANCE, "Material imbalance", true},
    {TERM_PAWNS, "Pawns", true},
    {TERM_KNIGHTS, "Knights", false},
    {TERM_BISHOPS, "Bishops", false},
    {TERM_ROOKS, "Rooks", false},
    {TERM_QUEENS, "Queens", false},
    {TERM_MOBILITY, "Mobility", false},
    {TERM_KING_SAFETY, "King safety", false},
    {TERM_THREATS, "Threats", false},
    {TERM_PASSED, "Passed pawns", false},
    {TERM_UNSTOPPABLE, "Unstoppable pawns", true},
    {TERM_SPACE, "Space", false},
};

constexpr TraceRow TotalRow = {TERM_TOTAL, "Total", true};

constexpr const char* SEPARATOR =
    "---------------------+-------------+-------------+---------------\n";

// The divisor is a double, so fractions survive: 99 units give 0.50.
double pawns(int v) { return v / PAWN_UNITS; }

void append_format(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void append_format(std::string& out, const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  // n is the length the whole text needs, even when the buffer cut it: a 300-character text
  // appends its first 255, and a negative n, an output error, appends nothing.
  if (n > 0) out.append(buffer, static_cast<size_t>(n) < sizeof(buffer) ? n : sizeof(buffer) - 1);
}

void append_row(std::string& out, const TraceRow& row, const EvalTrace& trace) {
  Score w = trace.terms[WHITE][row.term];
  Score b = trace.terms[BLACK][row.term];
  append_format(out, "%20s", row.name);
  if (row.total_only) {
    append_format(out, " |   ---   --- |   ---   --- | %+6.2f %+6.2f \n", pawns(score_mg(w)),
                  pawns(score_eg(w)));
  } else {
    // The Total column is White minus Black, both phases taken in one packed subtraction.
    Score d = w - b;
    append_format(out, " | %5.2f %5.2f | %5.2f %5.2f | %+6.2f %+6.2f \n", pawns(score_mg(w)),
                  pawns(score_eg(w)), pawns(score_mg(b)), pawns(score_eg(b)), pawns(score_mg(d)),
                  pawns(score_eg(d)));
  }
}

}  // namespace

std::string evaluation_report(const Position& pos) {
  EvalTrace trace;
  // evaluate_traced needs a place for this margin, but the report takes both colours' margins from
  // the trace.
  int margin;
  evaluate_traced(pos, margin, trace);

  std::string out;
  append_format(out, "%21s|    White    |    Black    |     Total     \n", "Eval term ");
  out += "                     |   MG    EG  |   MG    EG  |   MG     EG   \n";
  out += SEPARATOR;
  for (const TraceRow& row : TraceRows) append_row(out, row, trace);
  out += SEPARATOR;
  append_row(out, TotalRow, trace);

  // A specialised evaluator leaves every term at zero and has no scaling to show.
  if (trace.specialised) return out;

  append_format(out, "\nUncertainty margin: White: %+.2f, Black: %+.2f", pawns(trace.margin[WHITE]),
                pawns(trace.margin[BLACK]));
  // The MG and EG shares add up to 100%: a phase of a quarter of PHASE_MAX shows 25% and 75%. The
  // cast to double keeps the division from dropping the fraction, which would show 100% EG for
  // every phase from 0 up to just below PHASE_MAX.
  append_format(out, "\nScaling: %6.2f%% MG, %6.2f%% * %6.2f%% EG.\n",
                trace.phase * PERCENT / PHASE_MAX, (1 - trace.phase / double(PHASE_MAX)) * PERCENT,
                trace.scale_factor * PERCENT / SCALE_FACTOR_NORMAL);
  append_format(out, "Total evaluation: %.2f", pawns(trace.white_value));
  return out;
}
