#pragma once
// A property a fuzz target holds the code to: when it fails, the input is a finding.

#include <cstdio>
#include <cstdlib>

namespace larchwell {

inline void fuzzCheck(bool holds, const char* property) {
    if (holds)
        return;
    std::fprintf(stderr, "property failed: %s\n", property);
    std::abort(); // libFuzzer keeps the input as a crash
}

} // namespace larchwell
