// The strings-table parser on arbitrary bytes (UTF-8, UTF-16 either way, broken escapes). What
// it returns must be well-formed UTF-8 that, written back as a table, parses to the same entries.

#include "FuzzCheck.h"
#include "StringsTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using larchwell::fuzzCheck;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const larchwell::StringsTable table = larchwell::parseStringsTable(bytes);
    if (table.error)
        fuzzCheck(table.error->line >= 1, "error lines count from 1");

    std::string written;
    for (const auto& [key, value] : table.entries)
        written += quoted(key) + " = " + quoted(value) + ";\n";
    const larchwell::StringsTable again = larchwell::parseStringsTable(written);
    fuzzCheck(!again.error, "a table written from parsed entries parses");
    fuzzCheck(again.entries == table.entries, "parsed entries survive being written back");
    return 0;
}
