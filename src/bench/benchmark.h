// Benchmark: searches (or counts perft of) the built-in positions or the FENs of a file, one
// after the other, and reports the node total and the speed on the report stream.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// The 16 built-in positions, in benchmark order.
extern const char* const BenchPositions[16];

// Runs the benchmark with the arguments that follow "bench" on the command line: hash
// megabytes (128), threads (1), limit (12), "default" or a FEN file ("default"), and the
// limit kind "depth", "time" (seconds per position), "nodes" or "perft" ("depth"). The
// searches print their usual lines; the benchmark's own lines go to report. Returns the
// exit code: 0, or 1 when the FEN file cannot be read or a perft limit is below one ply.
int run_benchmark(const std::vector<std::string>& args, std::ostream& report);

// Nodes per second of a total counted in elapsed_ms; the total itself when no millisecond
// has passed.
int64_t nodes_per_second(int64_t nodes, int64_t elapsed_ms);
