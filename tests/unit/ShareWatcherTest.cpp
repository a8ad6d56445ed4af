/*
 * Follows the name of a mounted share to the host it comes from, and checks that a watcher reports
 * changes. mountedServer cuts the server out of a name, mountedServerHosts canonicalises those
 * servers into a set, and mountedFromNameOfURI first brings smb and afp URIs into the two-slash
 * form the others understand. ShareWatcher is built from a table to read and a source of events,
 * here both backed by one FakeMounts, so a test can change the table and raise the event in one
 * call.
 */
#include "ShareWatcher.h"

#include "FakeMounts.h"

#include <gtest/gtest.h>

namespace larchwell {
namespace {

using Hosts = std::set<std::string>;

TEST(ShareWatcherClassification, KeepsTheServersOfNetworkSharesOnly) {
    const struct {
        std::string name;
        Hosts expected;
    } cases[] = {
        {"//alice@files.example.org/home", {"files.example.org"}},
        {"//files.example.org/home/alice", {"files.example.org"}},
        // A user name that holds "@" itself is cut at the last one.
        {"//alice@corp.example.org@files.example.org/home", {"files.example.org"}},
        {"////files.example.org/home", {"files.example.org"}},
        {"//files.example.org", {"files.example.org"}},
        {"//", {}},
        {"///", {}},
        {"//alice@/home", {}},
        {"files.example.org:/export/home", {"files.example.org"}},
        {":/export", {}},
        {"/dev/sda1", {}},
        {"proc", {}},
        {"tmpfs", {}},
        {"map auto_home", {}},
        {"", {}},
        // Canonical, so they compare equal to the canonical configured host.
        {"//ALICE@Files.Example.ORG/home", {"files.example.org"}},
        {"//[FE80::1]/share", {"fe80::1"}},
        {"FILES.example.org.:/export", {"files.example.org"}},
        // The server part is taken as written: a port is not interpreted.
        {"//files.example.org:445/home", {"files.example.org:445"}},
        // A server part that canonicalises to nothing still counts, as the empty name.
        {"// /home", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mountedServerHosts({c.name}), c.expected) << c.name;
    EXPECT_EQ(mountedServer("//Alice@FILES.example.org/home"), "FILES.example.org")
        << "the server as written; canonicalising is the set's business";
}

TEST(ShareWatcherClassification, TheTableCollapsesToOneSetOfHosts) {
    EXPECT_EQ(mountedServerHosts({}), Hosts{});
    // proc and /dev/sda1 give no host, and the two spellings of files.example.org become one, so
    // five names leave two hosts.
    EXPECT_EQ(mountedServerHosts({"proc", "//files.example.org/home", "/dev/sda1",
                                  "//bob@FILES.example.org/projects", "nas.example.org:/backup"}),
              (Hosts{"files.example.org", "nas.example.org"}));
}

TEST(ShareWatcherClassification, GvfsShareURIsBecomeTwoSlashNames) {
    const struct {
        std::string uri;
        std::optional<std::string> expected;
    } cases[] = {
        {"smb://files.example.org/home/", "//files.example.org/home/"},
        {"smb://alice@files.example.org/home", "//alice@files.example.org/home"},
        {"afp://files.example.org/home", "//files.example.org/home"},
        {"SMB://Files.example.org/home", "//Files.example.org/home"},
        {"smb://[fe80::1]:445/x", "//[fe80::1]:445/x"},
        {"smb://files.example.org", "//files.example.org"},
        {"sftp://files.example.org/home", std::nullopt},
        {"file:///home/alice", std::nullopt},
        {"smb:files.example.org/home", std::nullopt},
        {"smbfs://files.example.org/home", std::nullopt},
        {"smb", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mountedFromNameOfURI(c.uri), c.expected) << c.uri;
    // The user name and the brackets are the classification's to remove.
    EXPECT_EQ(mountedServerHosts({*mountedFromNameOfURI("smb://alice@[FE80::1]/home")}),
              Hosts{"fe80::1"});
}

TEST(ShareWatcher, ReportsOnlyWithAnActionAndRereadsTheTableEachTime) {
    const auto mounts = std::make_shared<testing::FakeMounts>();
    ShareWatcher watcher(testing::fakeMountTable(mounts), testing::fakeMountEvents(mounts));
    ASSERT_TRUE(mounts->handler) << "listens from its creation";

    mounts->mount("//files.example.org/home"); // before any action: dropped, not kept
    int changes = 0;
    watcher.onChange = [&] { ++changes; };
    EXPECT_EQ(changes, 0);
    // The dropped event cost nothing but the notice: the set is read from the table, which holds
    // the share.
    EXPECT_EQ(watcher.mountedServerHosts(), Hosts{"files.example.org"});

    mounts->mount("nas.example.org:/backup");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(watcher.mountedServerHosts(), (Hosts{"files.example.org", "nas.example.org"}));
    mounts->unmount("//files.example.org/home");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(watcher.mountedServerHosts(), Hosts{"nas.example.org"});
    // One read for each mountedServerHosts call above; neither creating the watcher nor the three
    // events read the table.
    EXPECT_EQ(mounts->reads, 3);
}

} // namespace
} // namespace larchwell
