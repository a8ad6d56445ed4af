#pragma once
// Runs another program for a test, as a separate process would be: arguments
// passed as they are (no shell), `input` on its standard input, its standard
// output collected.

#include <string>
#include <string_view>
#include <vector>

namespace larchwell::testing {

struct ProgramResult {
    int exitCode = -1; // -1 when it could not be started or did not exit normally
    std::string output;
};

ProgramResult runProgram(const std::vector<std::string>& arguments, std::string_view input = {});

} // namespace larchwell::testing
