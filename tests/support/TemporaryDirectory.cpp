/*
 * Creates a uniquely named directory, fills it on request and deletes the whole tree when
 * destroyed.
 */
#include "TemporaryDirectory.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace larchwell::testing {

TemporaryDirectory::TemporaryDirectory() {
    // mkdtemp replaces the six X's in place, so it needs a writable string, and path_ is taken
    // from it afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "larchwell-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TemporaryDirectory::write(const std::filesystem::path& relative,
                               std::string_view contents) const {
    const auto target = path_ / relative;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream file(target, std::ios::binary);
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!file)
        throw std::runtime_error("cannot write " + target.string());
}

} // namespace larchwell::testing
