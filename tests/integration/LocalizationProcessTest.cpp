/*
 * Starts the text probe as a separate process and checks its exit status and exactly what it
 * writes to standard output and standard error. Each test hands keys and an environment to run(),
 * which sends both streams to files in a scratch directory, waits for the child and reads the
 * files back into a ProbeResult. The fixture's tests use a copy of the probe in an install-like
 * directory, one without the bundle and one with it under share; the last test runs the probe
 * where it was built.
 */
#include "TemporaryDirectory.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace larchwell {
namespace {

namespace fs = std::filesystem;

struct ProbeResult {
    // Stays -1 when the spawn fails, so a comparison with 0 fails too. Otherwise this is the raw
    // word from waitpid, which is 0 only for a normal exit with code 0.
    int status = -1;
    std::string out, err;
};

std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs `program` with exactly the environment given, so the caller's own language settings
// cannot leak in.
ProbeResult run(const fs::path& program, const std::vector<std::string>& keys,
                std::vector<std::string> environment, const fs::path& scratch) {
    const auto outPath = (scratch / "out").string(), errPath = (scratch / "err").string();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Truncated on opening, so that a second run in the same scratch directory, as in the loop
    // over rows below, does not read back older output.
    posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> arguments = {program.string()};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    // These pointers lead into the strings of `arguments` and `environment`, so neither vector may
    // change before the spawn.
    std::vector<char*> argv, envp;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    ProbeResult result;
    pid_t pid;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    // The files are complete only once the child has ended, so they are read after the wait.
    if (spawned != 0 || waitpid(pid, &result.status, 0) != pid)
        return result;
    result.out = contents(outPath);
    result.err = contents(errPath);
    return result;
}

// A copy of the probe in an application directory laid out as an install: <app>/bin/probe.
class InstalledProbe : public ::testing::Test {
  protected:
    InstalledProbe() {
        fs::create_directories(app() / "bin");
        // copy_file creates no parent directories, so bin has to exist by now.
        fs::copy_file(LARCHWELL_TEXT_PROBE, probe());
    }
    fs::path app() const { return temp.path() / "app"; }
    fs::path probe() const { return app() / "bin" / "probe"; }
    ProbeResult lookUp(const std::vector<std::string>& keys,
                       std::vector<std::string> environment) const {
        return run(probe(), keys, std::move(environment), temp.path());
    }

    // The out and err files lie beside app, outside the directories searched for the bundle.
    testing::TemporaryDirectory temp;
};

// Three keys looked up by four threads and once more for printing make 15 lookups, yet the message
// may appear only once, since the whole of standard error is compared.
TEST_F(InstalledProbe, WithoutTheBundleKeysShowAndOneLineNamesTheSearchedDirectories) {
    const auto result = lookUp({"button.quit", "error.http", "button.quit"}, {"LANG=de_DE.UTF-8"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "button.quit\nerror.http\nbutton.quit\n");
    EXPECT_EQ(result.err, "Larchwell: ERROR: Larchwell_Larchwell.bundle not found (searched: " +
                              (app() / "share" / "larchwell").string() + ", " + app().string() +
                              ", " + (app() / "bin").string() +
                              "). UI strings fall back to Bundle.main and will show raw keys - "
                              "rebuild with scripts/build-app.\n");
}

TEST_F(InstalledProbe, FindsTheBundleUnderShareInTheUsersLanguage) {
    fs::create_directories(app() / "share" / "larchwell");
    fs::copy(fs::path(LARCHWELL_BIN_DIR) / LARCHWELL_BUNDLE_NAME,
             app() / "share" / "larchwell" / LARCHWELL_BUNDLE_NAME, fs::copy_options::recursive);
    struct Row {
        std::vector<std::string> environment;
        const char* expected;
    };
    // The rows fix the precedence: LANGUAGE=fr:de wins over a German LANG, LC_ALL=C switches
    // LANGUAGE off, and a Swedish LANG or an empty environment gives the English text.
    const Row rows[] = {
        {{"LANG=de_DE.UTF-8"}, "Beenden\n"},
        {{"LANG=de_DE.UTF-8", "LANGUAGE=fr:de"}, "Quitter\n"},
        {{"LANG=de_DE.UTF-8", "LC_ALL=C", "LANGUAGE=fr"}, "Quit\n"},
        {{"LANG=sv_SE.UTF-8"}, "Quit\n"},
        {{}, "Quit\n"},
    };
    for (const auto& row : rows) {
        const auto result = lookUp({"button.quit"}, row.environment);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, row.expected) << ::testing::PrintToString(row.environment);
        EXPECT_EQ(result.err, "");
    }
}

TEST(BuildTreeProbe, FindsTheBundleBesideItself) {
    testing::TemporaryDirectory scratch;
    const auto result = run(LARCHWELL_TEXT_PROBE, {"button.quit", "tray.tooltip"},
                            {"LANG=fr_FR.UTF-8"}, scratch.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Quitter\n%@\u00A0: espace %@, fichiers %@ – %@\n");
    EXPECT_EQ(result.err, "");
}

} // namespace
} // namespace larchwell
