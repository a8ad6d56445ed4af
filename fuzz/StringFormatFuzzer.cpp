// The formatter on arbitrary formats and arguments: no crash, no reading past an argument list,
// output bounded by what the format and the arguments can give, text without "%" unchanged.
// Input: the format on the first line, then one argument a line; "#" and a decimal number
// make an integer argument, any other line a string.

#include "FuzzCheck.h"
#include "StringFormat.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

larchwell::FormatArg argument(std::string_view line) {
    std::int64_t number = 0;
    if (line.starts_with('#')) {
        const char* end = line.data() + line.size();
        const auto [stop, error] = std::from_chars(line.data() + 1, end, number);
        if (error == std::errc() && stop == end)
            return number;
    }
    return std::string(line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using larchwell::fuzzCheck;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view format = input.substr(0, input.find('\n'));
    std::vector<larchwell::FormatArg> args;
    std::size_t longestArgument = 20; // the digits and sign of any 64-bit integer
    for (std::size_t start = format.size() + 1; start <= input.size();) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        const std::string_view line = input.substr(start, end - start);
        longestArgument = std::max(longestArgument, line.size());
        args.push_back(argument(line));
        start = end + 1;
    }
    const std::string out = larchwell::formatString(format, args);

    const auto percents = static_cast<std::size_t>(std::count(format.begin(), format.end(), '%'));
    fuzzCheck(out.size() <= format.size() + percents * longestArgument,
              "each placeholder gives at most one argument");
    if (percents == 0)
        fuzzCheck(out == format, "a text without placeholders stays as written");
    return 0;
}
