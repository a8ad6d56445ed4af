/*
 * Tests the user's settings file through QtUserDefaults, and the settings the program reads
 * through Settings, on real files in a temporary directory. The base fixture points
 * XDG_CONFIG_HOME there, so stores in the test, the probe process and files written by hand all
 * meet at one path. The tests put good, damaged, missing or unreadable contents at that path and
 * check what is read and whether a write is accepted. The derived fixture adds two system folders
 * and checks the order of user value, system value and build default. The variables have to be set
 * before a store is made, which member order and SetUp see to.
 */
#include "BuildConfig.h"
#include "GuardedFifo.h"
#include "Localization.h"
#include "QtUserDefaults.h"
#include "RunProgram.h"
#include "ScopedSettingsStore.h"
#include "Settings.h"
#include "TemporaryDirectory.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace larchwell {
namespace {

namespace fs = std::filesystem;

// Spelled out here instead of asked from the program, so a changed file name fails the first test.
// The user's file and the system files share this name.
const std::string fileName = "org.larchwell.Larchwell.conf";

// Sets an environment variable for a scope (none: unset) and puts it back after.
class ScopedVariable {
  public:
    // The old value is copied before set() runs, because setenv may invalidate the pointer that
    // getenv returned. A variable that was unset leaves saved_ without a value, which differs from
    // one that was set to an empty string.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            saved_ = old;
        set(value);
    }
    ~ScopedVariable() { set(saved_ ? saved_->c_str() : nullptr); }
    // A copy would put the old value back a second time, at the end of its own scope.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

    // May be called again within the scope: saved_ is not touched, so the destructor still
    // restores the value from before construction.
    void set(const char* value) {
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    std::optional<std::string> saved_;
};

// The user's configuration directory is a fresh one for each test; the probe,
// started from here, inherits it.
class SettingsStoreTest : public ::testing::Test {
  protected:
    // Only names the directory and does not create it, so a test can watch a write make it or put
    // something else in its place.
    fs::path configHome() const { return dir.path() / "config"; }
    fs::path file() const { return configHome() / fileName; }
    // TemporaryDirectory::write is given paths relative to the directory, here
    // config/org.larchwell.Larchwell.conf.
    fs::path relativeFile() const { return file().lexically_relative(dir.path()); }

    // Puts the program's path before the arguments, so {"read", "username"} arrives in the probe
    // as argc 3 with the key in argv[2]. The exit code tells a missing value (3) from a failed
    // write (4).
    static testing::ProgramResult probe(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), LARCHWELL_SETTINGS_PROBE);
        return testing::runProgram(arguments);
    }

    // Must stay above configHomeVariable, whose initializer calls configHome() and so reads dir.
    // Destruction runs the other way round: the variable is restored before the directory object
    // goes.
    testing::TemporaryDirectory dir;
    ScopedVariable configHomeVariable{"XDG_CONFIG_HOME", configHome().c_str()};
};

TEST_F(SettingsStoreTest, TheFileIsNamedAfterTheApplicationInTheConfigurationDirectory) {
    EXPECT_EQ(QtUserDefaults::defaultFilePath(), file());

    // With XDG_CONFIG_HOME unset the path falls back to .config under HOME, so HOME has to point
    // into the temporary directory too.
    const ScopedVariable home("HOME", dir.path().c_str());
    configHomeVariable.set(nullptr);
    EXPECT_EQ(QtUserDefaults::defaultFilePath(), dir.path() / ".config" / fileName);
    configHomeVariable.set("relative/config"); // not absolute: ignored
    EXPECT_EQ(QtUserDefaults::defaultFilePath(), dir.path() / ".config" / fileName);
}

TEST_F(SettingsStoreTest, AnotherProcessSeesEachWriteAtOnceAndTheOtherWayRound) {
    QtUserDefaults store; // kept for the whole test: it must not serve old values
    EXPECT_EQ(store.string("username"), std::nullopt);
    // The probe's own code for "no value", which also shows that it ran and took its arguments.
    EXPECT_EQ(probe({"read", "username"}).exitCode, 3);

    ASSERT_TRUE(store.setString("serverURL", "https://quota.example.net"));
    const auto read = probe({"read", "serverURL"});
    EXPECT_EQ(read.exitCode, 0);
    // The probe prints the bytes of the value without a line end, so the output can be compared as
    // it is.
    EXPECT_EQ(read.output, "https://quota.example.net");
    EXPECT_TRUE(fs::exists(file())) << "the missing directory is made";

    // The other process writes while store is still alive and has already read this key as
    // missing.
    ASSERT_EQ(probe({"write", "username", "bob"}).exitCode, 0);
    EXPECT_EQ(store.string("username"), "bob");
    ASSERT_EQ(probe({"write", "username", "carol"}).exitCode, 0);
    EXPECT_EQ(store.string("username"), "carol");
    EXPECT_EQ(store.string("serverURL"), "https://quota.example.net") << "other keys stay";
}

// Editors and scripts may rewrite the file in place rather than replace it.
TEST_F(SettingsStoreTest, AKeptStoreSeesTheFileEditedInPlace) {
    // Made before the file exists, so each read below has to notice a change on disk that did not
    // go through this store.
    const QtUserDefaults store;
    dir.write(relativeFile(), "[General]\nusername=bob\n");
    EXPECT_EQ(store.string("username"), "bob");
    dir.write(relativeFile(), "[General]\nusername=carol\nshareHost=fs.example.org\n");
    EXPECT_EQ(store.string("username"), "carol");
    EXPECT_EQ(store.string("shareHost"), "fs.example.org");
    // The file stays but the key is gone; the removal further down takes away the file itself.
    // Both must read as no value.
    dir.write(relativeFile(), "[General]\n");
    EXPECT_EQ(store.string("username"), std::nullopt);
    fs::remove(file());
    EXPECT_EQ(store.string("shareHost"), std::nullopt);
}

TEST_F(SettingsStoreTest, AnyStringComesBackExactlyAsWritten) {
    // Most of these have a meaning in the INI format of QSettings: a comma parts a list, a leading
    // @ marks a typed value, a semicolon begins a comment, a backslash an escape. Unless escaped
    // on writing, they would come back changed or as another type.
    const std::string values[] = {
        "",
        "  padded  ",
        "a, b",
        "\"quoted\"",
        "@ByteArray(not bytes)",
        "@Invalid()",
        "semi;colon = equals # hash",
        "back\\slash\\n",
        "line\nbreak\r\nand tab\t",
        "[General]",
        "jürgen 🟢 €",
    };
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        // One store writes and another reads, then the probe reads. The probe shares no memory
        // with this process, so it can only get the value by parsing the file.
        ASSERT_TRUE(QtUserDefaults().setString("shareHost", value));
        EXPECT_EQ(QtUserDefaults().string("shareHost"), value);
        const auto read = probe({"read", "shareHost"});
        // The empty string counts as a value: the probe must exit with 0 and print nothing, not
        // exit with 3.
        EXPECT_EQ(read.exitCode, 0);
        EXPECT_EQ(read.output, value);
    }
}

TEST_F(SettingsStoreTest, AWriteReplacesTheWholeFileAtomically) {
    QtUserDefaults store;
    // The first write creates the file, so that there is an inode to compare with.
    ASSERT_TRUE(store.setString("serverURL", "https://a.example.org"));
    struct stat before {};
    ASSERT_EQ(stat(file().c_str(), &before), 0);
    ASSERT_TRUE(store.setString("serverURL", "https://b.example.org"));
    // A file written beside the old one exists at the same time as it and so cannot have its inode
    // number; writing in place would keep the number.
    struct stat after {};
    ASSERT_EQ(stat(file().c_str(), &after), 0);
    // A new file renamed over the old one: a reader sees the old or the new
    // contents, never a half-written file.
    EXPECT_NE(before.st_ino, after.st_ino);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(configHome()))
        names.push_back(entry.path().filename());
    // The whole listing is compared, so one extra entry of whatever name fails the test.
    EXPECT_EQ(names, std::vector{fileName}) << "no temporary or lock file is left behind";
}

TEST_F(SettingsStoreTest, OnlyStringValuesAreStrings) {
    // Written by hand, because setString would escape these values and store them as strings.
    dir.write(relativeFile(), "[General]\n"
                              "serverURL=42\n"
                              "shareHost=a, b\n"
                              "username=@ByteArray(alice)\n"
                              "other=@Size(1 2)\n");
    const QtUserDefaults store;
    // The INI format does not mark numbers, so 42 is plain text and reads as a string.
    EXPECT_EQ(store.string("serverURL"), "42");
    EXPECT_EQ(store.string("shareHost"), std::nullopt) << "a list";
    EXPECT_EQ(store.string("username"), std::nullopt) << "bytes";
    EXPECT_EQ(store.string("other"), std::nullopt);
}

TEST_F(SettingsStoreTest, ABrokenFileReadsAsDefaultsAndAWriteRepairsIt) {
    const std::string broken[] = {
        std::string("\x00\xff\xfe[\x01garbage\n=\n[[[\n\x80\x81", 15),
        "[General\nnot a setting\n;comment\n",
        std::string(100000, '['),
    };
    // Each content is tried twice: first with a store that has already read the broken file, then
    // with a write by a new store straight after the file was broken again.
    for (const std::string& contents : broken) {
        dir.write(relativeFile(), contents);
        const QtUserDefaults store;
        EXPECT_EQ(store.string("serverURL"), std::nullopt);
        EXPECT_EQ(store.string("username"), std::nullopt);
        // Another store does the write, and the kept one, which has seen only the broken contents,
        // must then find the new value.
        EXPECT_TRUE(QtUserDefaults().setString("username", "dave"))
            << "the parse error is not a failed write";
        EXPECT_EQ(store.string("username"), "dave");
        EXPECT_EQ(probe({"read", "username"}).output, "dave");

        dir.write(relativeFile(), contents);
        EXPECT_TRUE(QtUserDefaults().setString("shareHost", "fs.example.org"))
            << "also when the write is the first to load the broken file";
        EXPECT_EQ(store.string("shareHost"), "fs.example.org");
    }
}

TEST_F(SettingsStoreTest, AMalformedLineDoesNotCostTheOtherSettings) {
    dir.write(relativeFile(),
              "[General]\nserverURL=https://kept.example.org\nthis line is not a setting\n");
    EXPECT_EQ(QtUserDefaults().string("serverURL"), "https://kept.example.org");
    EXPECT_EQ(probe({"read", "serverURL"}).output, "https://kept.example.org");
}

TEST_F(SettingsStoreTest, AFileThatCannotBeReadHoldsNothingAndRefusesWrites) {
    // This makes the parent directory as well, so the write cannot fail merely because that is
    // missing.
    fs::create_directories(file()); // a directory where the file should be
    QtUserDefaults store;
    EXPECT_EQ(store.string("serverURL"), std::nullopt);
    EXPECT_FALSE(store.setString("serverURL", "https://x.example.org"));
    EXPECT_EQ(store.string("serverURL"), std::nullopt);
}

// QSettings opens the file itself, blocking: nothing but a regular file may reach it.
TEST_F(SettingsStoreTest, WhatIsNoRegularFileHoldsNothingAndRefusesWritesWithoutBlocking) {
    // Neither a FIFO nor a symbolic link creates its parent directory.
    fs::create_directories(configHome());
    const std::function<void()> planted[] = {
        [] {},                                                       // a FIFO itself
        [this] { fs::create_symlink(dir.path() / "fifo", file()); }, // a link to one
        [this] { fs::create_symlink("/dev/zero", file()); },         // a device
    };
    for (std::size_t i = 0; i < std::size(planted); ++i) {
        // In the first case the FIFO sits at the settings path itself. In the others it lies
        // beside the configuration directory, and the planted link takes the settings path.
        const fs::path fifoPath = i == 0 ? file() : dir.path() / "fifo";
        testing::GuardedFifo fifo(fifoPath);
        ASSERT_TRUE(fifo.created());
        planted[i]();
        QtUserDefaults store;
        EXPECT_EQ(store.string("serverURL"), std::nullopt) << i;
        EXPECT_FALSE(store.setString("serverURL", "https://x.example.org")) << i;
        EXPECT_FALSE(fifo.blockedAReader()) << i;
        // Removes the link and not its target, or the FIFO in the first case. The next case needs
        // the path free, since create_symlink fails on an existing entry.
        fs::remove(file());
    }
}

TEST_F(SettingsStoreTest, AFailedWriteIsReportedAndNotReadBack) {
    // The configuration directory cannot be made: a file is in its place.
    dir.write("config", "not a directory");
    QtUserDefaults store;
    EXPECT_FALSE(store.setString("username", "erin"));
    // The store that tried the write must not answer from memory with a value that never reached
    // the disk; a new store is asked as well.
    EXPECT_EQ(store.string("username"), std::nullopt);
    EXPECT_EQ(QtUserDefaults().string("username"), std::nullopt);
}

// Writes into a read-only configuration directory. Permissions hold back an
// ordinary user; a privileged one (root in a container) passes them, so there
// the directory is made read-only by a mount in a private mount namespace.
TEST_F(SettingsStoreTest, AReadOnlyDirectoryRefusesTheWriteAndKeepsTheOldValue) {
    // Makes the directory and the old value while writing is still allowed.
    ASSERT_TRUE(QtUserDefaults().setString("username", "old"));
    // Replaces the mode with 0500: the directory can be listed and entered, but no file can be
    // created or renamed in it.
    fs::permissions(configHome(), fs::perms::owner_read | fs::perms::owner_exec);
    // If access still grants writing in spite of that mode, the process bypasses permissions and
    // the mount is needed.
    const bool privileged = access(configHome().c_str(), W_OK) == 0;

    // The mount namespace is changed in a child, so the test process keeps its own view of the
    // file system. A failed expectation in the child would not reach the parent, so the result
    // travels as an exit code: 10 for no mount, 1 for a write reported as done, 2 for a wrong
    // value read back.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (privileged) {
            const std::string directory = configHome().string();
            const char* path = directory.c_str();
            // The order matters. The new namespace comes first, then all mounts become private so
            // that nothing spreads back to the parent namespace. Binding the directory onto itself
            // makes it a mount point, and only then can it be remounted read-only, as a first bind
            // mount ignores MS_RDONLY.
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount(path, path, nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                _exit(10);
        }
        QtUserDefaults store;
        if (store.setString("username", "new"))
            _exit(1);
        if (store.string("username") != "old")
            _exit(2);
        // _exit skips the destructors and the test framework's shutdown; otherwise the child would
        // clean up the directory that the parent still uses.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Given back before the checks that can end the test early, so that the directory can be
    // removed in every case.
    fs::permissions(configHome(), fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10)
        GTEST_SKIP() << "privileged, and no private mount namespace to make a read-only directory";
    EXPECT_NE(WEXITSTATUS(status), 1) << "the write was reported as done";
    EXPECT_NE(WEXITSTATUS(status), 2) << "the refused value was read back";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(QtUserDefaults().string("username"), "old");
}

// The organisation's file under $XDG_CONFIG_DIRS, read through the settings as the program reads
// them: two system folders, the first of which may or may not hold the file.
class ManagedSettingsTest : public SettingsStoreTest {
  protected:
    // The base fixture and configDirsVariable are complete by now. A store made in an initializer
    // of settings would come before configDirsVariable, which is declared below it.
    void SetUp() override {
        settings.emplace(std::make_shared<QtUserDefaults>());
        Settings::registerDefaults();
    }

    // Made in SetUp, once the variables that place its files are set.
    std::optional<testing::ScopedSettingsStore> settings;

    fs::path first() const { return dir.path() / "site" / fileName; }
    fs::path second() const { return dir.path() / "xdg" / fileName; }
    // Takes the absolute path that first() or second() gives and turns it into the relative one
    // that write is given.
    void writeSystem(const fs::path& path, const std::string& contents) {
        dir.write(path.lexically_relative(dir.path()), contents);
    }

    // The list is separated by colons and its relative entry must be skipped, so that just site
    // and xdg remain, in this order. The temporary string lives until the constructor returns, and
    // setenv has copied it by then.
    ScopedVariable configDirsVariable{
        "XDG_CONFIG_DIRS",
        ("relative/ignored:" + (dir.path() / "site").string() + ":" + (dir.path() / "xdg").string())
            .c_str()};
};

TEST_F(ManagedSettingsTest, TheUsersValueOverTheFirstSystemFileOverTheBuildDefault) {
    EXPECT_EQ(QtUserDefaults::systemDirectories(),
              (std::vector<fs::path>{dir.path() / "site", dir.path() / "xdg"}));
    // Only the second folder holds a file here, so the search must pass over the first. shareHost
    // stands in neither and takes the build default.
    writeSystem(second(), "[General]\nserverURL=https://second.example.org\n"
                          "username=second\n");
    EXPECT_EQ(Settings::serverURL(), "https://second.example.org");
    EXPECT_EQ(Settings::shareHost(), defaultShareHost());

    // The first folder that holds the file wins as a whole.
    writeSystem(first(), "[General]\nshareHost=fs.first.example.org\n");
    // The second file still has a serverURL, but it is no longer looked at: a key missing from the
    // first file goes straight to the build default.
    EXPECT_EQ(Settings::serverURL(), defaultServiceURL());
    EXPECT_EQ(Settings::shareHost(), "fs.first.example.org");
    EXPECT_EQ(Settings::username(), "");

    ASSERT_TRUE(Settings::setShareHost("mine.example.net"));
    EXPECT_EQ(Settings::shareHost(), "mine.example.net");
    EXPECT_FALSE(Settings::locked(Settings::Key::shareHost));
}

TEST_F(ManagedSettingsTest, ALockedKeyIgnoresTheUsersFileAndASaveLeavesItAlone) {
    dir.write(relativeFile(), "[General]\nserverURL=https://mine.example.net\n"
                              "shareHost=mine.example.net\n");
    // A key is locked by true under [Locked], with or without a value under [General];
    // username=false leaves that key to the user.
    writeSystem(first(), "[General]\nserverURL=https://quota.org.example\n\n"
                         "[Locked]\nserverURL=true\nshareHost=true\nusername=false\n");
    EXPECT_TRUE(Settings::locked(Settings::Key::serverURL));
    EXPECT_TRUE(Settings::locked(Settings::Key::shareHost));
    EXPECT_FALSE(Settings::locked(Settings::Key::username));
    EXPECT_EQ(Settings::serverURL(), "https://quota.org.example");
    EXPECT_EQ(Settings::shareHost(), defaultShareHost()) << "locked with no value: the default";

    EXPECT_TRUE(Settings::setServerURL("https://other.example.net"));
    EXPECT_TRUE(Settings::setUsername("alice"));
    // Opened on the user's file directly, past the system file and its locks.
    const QtUserDefaults user(file());
    EXPECT_EQ(user.string("serverURL"), "https://mine.example.net");
    EXPECT_EQ(user.string("username"), "alice");
}

TEST_F(ManagedSettingsTest, AnEditOfTheSystemFileCountsAtTheNextRead) {
    writeSystem(first(), "[General]\nserverURL=https://one.example.org\n");
    EXPECT_EQ(Settings::serverURL(), "https://one.example.org");
    EXPECT_FALSE(Settings::locked(Settings::Key::serverURL));
    ASSERT_TRUE(Settings::setServerURL("https://mine.example.net"));
    EXPECT_EQ(Settings::serverURL(), "https://mine.example.net");

    // Nothing is told to reload: the next read must notice both the new value and the new lock.
    writeSystem(first(), "[General]\nserverURL=https://two.example.org\n\n"
                         "[Locked]\nserverURL=true\n");
    EXPECT_TRUE(Settings::locked(Settings::Key::serverURL));
    EXPECT_EQ(Settings::serverURL(), "https://two.example.org");
    fs::remove(first());
    EXPECT_FALSE(Settings::locked(Settings::Key::serverURL));
    // The user's value stayed in its own file while the lock hid it, and it shows again once the
    // system file is gone.
    EXPECT_EQ(Settings::serverURL(), "https://mine.example.net");
}

TEST_F(ManagedSettingsTest, ADamagedSystemFileFallsBackPerKeyAndIsNamedOnce) {
    writeSystem(first(), "[General]\nserverURL=https://kept.example.org\nnot a setting\n"
                         "shareHost=a, list\n");
    // Must not be used: a damaged first file still counts as the file found.
    writeSystem(second(), "[General]\nusername=not read\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Settings::serverURL(), "https://kept.example.org");
    EXPECT_EQ(Settings::shareHost(), defaultShareHost()) << "a list is no string";
    EXPECT_EQ(Settings::username(), "");
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // Comparing the whole output shows that three reads of the damaged file printed one message.
    EXPECT_EQ(printed, L("app.managed_settings_error", first().string()) + "\n");
}

TEST_F(ManagedSettingsTest, ASystemFileThatCannotBeReadLeavesTheBuildDefaults) {
    fs::create_directories(first()); // a directory where the file should be
    // Readable, yet not to be used: the directory in the first folder already ends the search.
    writeSystem(second(), "[General]\nserverURL=https://second.example.org\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Settings::serverURL(), defaultServiceURL());
    EXPECT_FALSE(Settings::locked(Settings::Key::serverURL));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find(first().string()), std::string::npos) << printed;
    // Counts line ends: the read and the lock query together may print one line.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
}

TEST_F(ManagedSettingsTest, AFifoAsTheSystemFileLeavesTheBuildDefaultsWithoutBlocking) {
    // The folder has to exist before a FIFO can be made in it.
    fs::create_directories(first().parent_path());
    testing::GuardedFifo fifo(first());
    ASSERT_TRUE(fifo.created());
    writeSystem(second(), "[General]\nserverURL=https://second.example.org\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Settings::serverURL(), defaultServiceURL());
    EXPECT_FALSE(Settings::locked(Settings::Key::serverURL));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, L("app.managed_settings_error", first().string()) + "\n");
    EXPECT_FALSE(fifo.blockedAReader());
}

TEST_F(ManagedSettingsTest, WithoutTheVariableTheSystemFolderIsEtcXdg) {
    // Unset, empty and holding relative entries only: each leaves no usable folder, so the default
    // applies. The cast gives all three elements one type, which the braced list needs.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative:also/relative"}) {
        configDirsVariable.set(value);
        EXPECT_EQ(QtUserDefaults::systemDirectories(), std::vector<fs::path>{"/etc/xdg"});
    }
}

} // namespace
} // namespace larchwell
