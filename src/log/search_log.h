// Search log: an optional plain-text record of every search (a header when it starts, one
// line per finished iteration, a summary when it ends), appended to a named file.
#pragma once

#include <cstdint>
#include <string>

#include "core/search_limits.h"
#include "core/types.h"

class Position;

// Appends one record to the file: it is opened in append mode (created when missing) for
// this record only and closed again. A file that cannot be opened is skipped silently.
void append_log_record(const std::string& file_name, const std::string& record);

// "\nSearching: <FEN>\ninfinite: .. ponder: .. time: .. increment: .. moves to go: ..\n".
std::string log_header(const Position& root, const SearchLimits& limits);

// One iteration: depth, score in pawns (or "#n" / "-#n" for mates), time, node count (in
// thousands or millions when large), then the principal variation in SAN, wrapped at 80
// columns under its own first column. pv ends with NO_MOVE. Ends with a line feed.
std::string log_iteration_line(Position& root, int depth, Value value, int64_t elapsed_ms,
                               uint64_t nodes, const Move* pv);

// "Nodes: ..\nNodes/second: ..\nBest move: ..\nPonder move: ..\n", the moves in SAN.
std::string log_summary(Position& root, uint64_t nodes, int64_t elapsed_ms, Move best, Move ponder);
