// Output to the GUI: every message is written whole, under one lock, and flushed, so lines
// from the command loop and from the search threads never interleave.
#pragma once

#include <iosfwd>
#include <string_view>

// Writes text followed by an end of line to out as one write under the output lock.
void write_line(std::ostream& out, std::string_view text);

// Where the search writes its "info" and "bestmove" lines: standard output unless a test
// redirects it. The stream must outlive every search that writes to it.
std::ostream& search_output();
void set_search_output(std::ostream& out);
