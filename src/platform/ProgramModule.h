#pragma once
// A module of the program's own: found at a fixed place relative to the program's folder
// (/proc/self/exe), never through a search path, bound at once and kept loaded, since what it
// makes lives as long as the program.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace larchwell {

// `relative` to the running program's folder, in the build tree as installed; none without
// /proc.
std::optional<std::filesystem::path> besideProgram(std::string_view relative);

// The module's entry named `entry`, or why there is none (the loader's words).
struct ModuleEntry {
    void* entry = nullptr;
    std::string failure;
};
ModuleEntry openModuleEntry(const std::filesystem::path& path, const char* entry);

} // namespace larchwell
