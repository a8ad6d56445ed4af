// What a core dump of the client would hold: after Basic and bearer fetches over HTTP and HTTPS,
// the Basic form of the password (and user:password) is nowhere in the process's writable memory,
// freed blocks included. The service runs as a program of its own, so that every copy found
// would be the client's.

#include "ClientUser.h"
#include "CurlHttpSession.h"
#include "HttpFixture.h"
#include "QuotaClient.h"
#include "SerialQueue.h"
#include "ServiceProcess.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace larchwell::testing {
namespace {

// In read-only data, which the scan leaves out, so that the needles never find themselves.
constexpr const char* password = "memscan-Pw-5Kt";
constexpr const char* pair = "alice:memscan-Pw-5Kt";
// The end of the Basic form: the allocator writes its own pointers over the first 16 bytes of a
// freed block, so a freed copy keeps its tail only.
constexpr const char* basicTail = "c2Nhbi1Qdy01S3Q="; // of "YWxpY2U6bWVtc2Nhbi1Qdy01S3Q="

// Occurrences of `needle` in every private writable mapping: heap, anonymous mappings (the
// threads' stacks and arenas among them) and the data of every library.
long occurrences(const char* needle) {
    struct Region {
        std::uintptr_t start;
        std::uintptr_t end;
    };
    std::vector<Region> regions;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range;
        std::string permissions;
        fields >> range >> permissions;
        if (!permissions.starts_with("rw") || permissions[3] != 'p')
            continue;
        const auto dash = range.find('-');
        regions.push_back({std::stoull(range.substr(0, dash), nullptr, 16),
                           std::stoull(range.substr(dash + 1), nullptr, 16)});
    }
    const std::size_t length = std::strlen(needle);
    long found = 0;
    for (const Region& region : regions) {
        const char* from = reinterpret_cast<const char*>(region.start);
        const char* const end = reinterpret_cast<const char*>(region.end);
        while (const void* at =
                   ::memmem(from, static_cast<std::size_t>(end - from), needle, length)) {
            ++found;
            from = static_cast<const char*>(at) + 1;
        }
    }
    return found;
}

class SecretMemoryTest : public HttpTest {};

TEST_F(SecretMemoryTest, NoCopyOfTheBasicHeaderOutlivesItsRequest) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory is no heap to search, and ASan's quarantine keeps"
                    " blocks the program released";
#endif
    write("memscan-users.json",
          std::string(R"({"alice": {"password": ")") + password + R"(", "report": "alice.json"}})");
    ServiceProcess plain(dir() / "memscan-users.json");
    ServiceProcess secure(dir() / "memscan-users.json",
                          {"--cert", localCert(), "--key", localKey()});
    ASSERT_GT(plain.port(), 0);
    ASSERT_GT(secure.port(), 0);
    ASSERT_EQ(occurrences(basicTail), 0) << "the scan finds what nobody made";

    ClientUser user(password);
    for (const std::string& url : {"http://127.0.0.1:" + std::to_string(plain.port()),
                                   "https://localhost:" + std::to_string(secure.port())}) {
        SCOPED_TRACE(url);
        Settings::setServerURL(url);
        auto client = QuotaClient::create(
            {user.mainQueue, std::make_shared<SerialQueue>("memscan.Keychain"),
             std::make_shared<CurlHttpSession>(CurlHttpSession::Options{.caFile = localCert()}),
             user.clock, user.keychain});
        // Each round: one fetch with the password, two with the token it handed out.
        for (int round = 0; round < 3; ++round) {
            client->resetSession();
            for (int poll = 0; poll < 3; ++poll) {
                ASSERT_TRUE(std::holds_alternative<Quota>(user.fetch(*client, false, patience)));
                EXPECT_EQ(occurrences(basicTail), 0) << "poll " << poll << " of round " << round;
            }
        }
    }

    EXPECT_EQ(occurrences(basicTail), 0);
    EXPECT_EQ(occurrences(pair), 0);
}

} // namespace
} // namespace larchwell::testing
