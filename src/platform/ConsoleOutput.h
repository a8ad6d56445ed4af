#pragma once
// Text for the terminal or log that started the program: usage, versions, diagnostics. Each
// piece is written at once, so the lines of processes sharing a log do not interleave.

#include <cstdio>
#include <string_view>

namespace larchwell {

// Writes `text` (UTF-8) to `stream` as it is.
void writeText(std::FILE* stream, std::string_view text);

// Writes `text` and a line break to stderr.
void printLine(std::string_view text);

} // namespace larchwell
