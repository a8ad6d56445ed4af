#pragma once
// A mount table and mount events for tests: the test edits the list of mounted-from names and
// fires the events itself.

#include "ShareWatcher.h"

#include <memory>

namespace larchwell::testing {

// Shared by the fake table and events, and kept by the test.
struct FakeMounts {
    std::vector<std::string> names;
    std::vector<Mount> mounts;     // the table with folders, apart from `names`
    int reads = 0;                 // calls of the table
    std::function<void()> handler; // set once the events are started

    // Changes the table and reports it, as the system would.
    void mount(const std::string& name);
    void unmount(const std::string& name);
    void fire() const;
};

std::unique_ptr<MountTable> fakeMountTable(std::shared_ptr<FakeMounts> mounts);
std::unique_ptr<MountEvents> fakeMountEvents(std::shared_ptr<FakeMounts> mounts);

} // namespace larchwell::testing
