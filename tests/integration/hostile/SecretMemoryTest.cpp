// What a core dump of the client would hold: after Basic and bearer fetches over HTTP and HTTPS,
// the Basic form of the password (and user:password) is nowhere in the process's writable memory,
// freed blocks and the threads' stacks included. The service runs as a program of its own, so
// that every copy found would be the client's.

#include "ClientUser.h"
#include "CurlHttpSession.h"
#include "HttpFixture.h"
#include "OpenSslSecretCodec.h"
#include "PslPublicSuffixList.h"
#include "QuotaClient.h"
#include "SerialQueue.h"
#include "ServiceProcess.h"

#include <cstring>
#include <elf.h>
#include <fstream>
#include <gtest/gtest.h>
#include <link.h>
#include <sstream>
#if defined(__x86_64__)
#include <cpuid.h>
#endif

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

// Saves the vector registers below the stack pointer, as the dynamic linker's symbol resolver
// and the kernel's signal frames do, so that a header the registers still hold lands on the
// stack whatever the processor (the resolver's save area is larger, and so reaches deeper, on
// some than on others).
[[gnu::noinline]] void spillVectorRegisters() {
#if defined(__x86_64__)
    alignas(64) unsigned char area[4096];
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(1, eax, ebx, ecx, edx);
    if (ecx & bit_OSXSAVE) {
        // The XSAVE header must start zeroed; byte stores, so that no register is touched.
        auto* header = reinterpret_cast<volatile unsigned char*>(area + 512);
        for (int i = 0; i < 64; ++i)
            header[i] = 0;
        // x87, SSE, AVX and AVX-512 state in the standard layout: at most 2688 bytes.
        asm volatile("xsave (%0)" : : "r"(area), "a"(0xffu), "d"(0u) : "memory");
    } else {
        asm volatile("fxsave (%0)" : : "r"(area) : "memory");
    }
#endif
}

// The real session, with the registers spilled as each request passes: what the client just
// copied into the request is then on its thread's stack.
class SpillingSession final : public HttpSession {
  public:
    explicit SpillingSession(std::shared_ptr<HttpSession> session) : session_(std::move(session)) {}
    std::shared_ptr<HttpTask> dataTask(HttpRequest request, Completion completion) override {
        spillVectorRegisters();
        return session_->dataTask(std::move(request), std::move(completion));
    }
    void invalidateAndCancel() override { session_->invalidateAndCancel(); }

  private:
    std::shared_ptr<HttpSession> session_;
};

// Whether the program's own ELF binds every symbol at start-up: a resolution on first call
// would save the registers on the stack after the client has wiped it.
bool bindsNow() {
    for (const ElfW(Dyn)* entry = _DYNAMIC; entry->d_tag != DT_NULL; ++entry)
        if ((entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_BIND_NOW)) ||
            (entry->d_tag == DT_FLAGS_1 && (entry->d_un.d_val & DF_1_NOW)))
            return true;
    return false;
}

class SecretMemoryTest : public HttpTest {};

TEST_F(SecretMemoryTest, TheProgramResolvesItsSymbolsAtStartUp) {
    EXPECT_TRUE(bindsNow());
}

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
    const std::vector<std::string> urls{"http://127.0.0.1:" + std::to_string(plain.port()),
                                        "https://localhost:" + std::to_string(secure.port())};
    for (const bool spilled : {false, true})
        for (const std::string& url : urls) {
            SCOPED_TRACE(url + (spilled ? ", registers spilled" : ""));
            Settings::setServerURL(url);
            std::shared_ptr<HttpSession> session =
                std::make_shared<CurlHttpSession>(CurlHttpSession::Options{.caFile = localCert()});
            if (spilled)
                session = std::make_shared<SpillingSession>(std::move(session));
            auto client = QuotaClient::create(
                {user.mainQueue, std::make_shared<SerialQueue>("memscan.Keychain"),
                 std::move(session), user.clock, user.keychain,
                 std::make_shared<OpenSslSecretCodec>(), std::make_shared<PslPublicSuffixList>()});
            // Each round: one fetch with the password, two with the token it handed out.
            for (int round = 0; round < 3; ++round) {
                client->resetSession();
                for (int poll = 0; poll < 3; ++poll) {
                    ASSERT_TRUE(
                        std::holds_alternative<Quota>(user.fetch(*client, false, patience)));
                    EXPECT_EQ(occurrences(basicTail), 0)
                        << "poll " << poll << " of round " << round;
                }
            }
        }

    EXPECT_EQ(occurrences(basicTail), 0);
    EXPECT_EQ(occurrences(pair), 0);
}

} // namespace
} // namespace larchwell::testing
