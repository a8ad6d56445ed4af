#pragma once
// Fakes of the ports around the home share: the desktop's programs, which record what they
// are asked, and a trash whose answers the test gives when it likes.

#include "DesktopPrograms.h"
#include "ShareTrash.h"

#include <functional>
#include <string>
#include <vector>

namespace larchwell::testing {

class RecordingPrograms final : public DesktopPrograms {
  public:
    std::vector<DesktopEntry> entries() override { return installed; }
    bool launch(const std::string& id, const std::string& folder) override {
        log.push_back("launch " + id + " " + folder);
        return launches;
    }
    void showFolder(const std::string& folder, std::function<void(bool)> done) override {
        log.push_back("show " + folder);
        done(shows);
    }
    std::vector<DesktopEntry> installed;
    bool launches = true;
    bool shows = true;
    std::vector<std::string> log;
};

class ScriptedTrash final : public ShareTrash {
  public:
    void measure(const std::string& topdir, std::function<void(TrashSize)> done) override {
        log.push_back("measure " + topdir);
        measured = std::move(done);
    }
    void empty(const std::string& topdir, std::function<void(std::uint64_t)> removedSoFar,
               std::function<void(bool)> done) override {
        log.push_back("empty " + topdir);
        progress = std::move(removedSoFar);
        emptied = std::move(done);
    }
    std::vector<std::string> log;
    std::function<void(TrashSize)> measured;
    std::function<void(std::uint64_t)> progress;
    std::function<void(bool)> emptied;
};

} // namespace larchwell::testing
