#include "ProgramModule.h"

#include "ResourceBundle.h"

#include <dlfcn.h>

namespace larchwell {

namespace {

std::string loaderError() {
    const char* error = dlerror();
    return error ? error : "";
}

} // namespace

std::optional<std::filesystem::path> besideProgram(std::string_view relative) {
    const MainBundle main = currentMainBundle();
    if (!main.executableDir)
        return std::nullopt;
    return (*main.executableDir / relative).lexically_normal();
}

ModuleEntry openModuleEntry(const std::filesystem::path& path, const char* entry) {
    // Bound at once, as the program is: a library missing or a symbol unresolved fails here,
    // not at a first use.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return {nullptr, loaderError()};
    void* found = dlsym(module, entry);
    if (!found)
        return {nullptr, loaderError()};
    return {found, {}};
}

} // namespace larchwell
