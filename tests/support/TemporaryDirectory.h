#pragma once
// A fresh directory under the system's temporary directory, removed with everything in it.

#include <filesystem>
#include <string_view>

namespace larchwell::testing {

class TemporaryDirectory {
  public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes `contents` to path()/relative, creating the directories on the way.
    void write(const std::filesystem::path& relative, std::string_view contents) const;

  private:
    std::filesystem::path path_;
};

} // namespace larchwell::testing
