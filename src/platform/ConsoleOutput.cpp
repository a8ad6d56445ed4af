/*
 * Writes text to a stdio stream and flushes it at once.
 */
#include "ConsoleOutput.h"

#include <string>

namespace larchwell {

void writeText(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void printLine(std::string_view text) {
    std::string line(text);
    // Appended here so that text and break share one fwrite.
    line += '\n';
    writeText(stderr, line);
}

} // namespace larchwell
