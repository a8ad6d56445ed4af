#include "ServiceURL.h"

#include <gtest/gtest.h>
#include <random>

using larchwell::ServiceURL::Check;
using larchwell::ServiceURL::check;
using larchwell::ServiceURL::isLoopbackHost;
using larchwell::ServiceURL::normalize;

namespace {

struct URLCase {
    std::string entered;
    std::string normalized;
    Check verdict;
};

void expectCases(const std::vector<URLCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entered);
        const std::string base = normalize(c.entered);
        EXPECT_EQ(base, c.normalized);
        const Check verdict = check(base);
        EXPECT_EQ(verdict.verdict, c.verdict.verdict);
        EXPECT_EQ(verdict.url, c.verdict.url);
    }
}

TEST(ServiceURL, HttpsBasesAreTidiedAndGetTheQuotaPath) {
    expectCases({
        {"https://quota.example.org", "https://quota.example.org",
         Check::ok("https://quota.example.org/quota")},
        {" \t https://quota.example.org/ \n", "https://quota.example.org",
         Check::ok("https://quota.example.org/quota")},
        {"https://quota.example.org/quota", "https://quota.example.org",
         Check::ok("https://quota.example.org/quota")},
        {"https://quota.example.org/quota/", "https://quota.example.org",
         Check::ok("https://quota.example.org/quota")},
        {"https://quota.example.org//quota//", "https://quota.example.org",
         Check::ok("https://quota.example.org/quota")},
        {"https://quota.example.org/api/quota", "https://quota.example.org/api",
         Check::ok("https://quota.example.org/api/quota")},
        {"https://quota.example.org/x//quota///", "https://quota.example.org/x",
         Check::ok("https://quota.example.org/x/quota")},
        {"https://quota.example.org/quota/quota", "https://quota.example.org/quota",
         Check::ok("https://quota.example.org/quota/quota")},
        {"https://quota.example.org/QUOTA", "https://quota.example.org/QUOTA",
         Check::ok("https://quota.example.org/QUOTA/quota")},
        {"HTTPS://Quota.Example.ORG:8443/", "HTTPS://Quota.Example.ORG:8443",
         Check::ok("HTTPS://Quota.Example.ORG:8443/quota")},
        {"\u00A0https://quota.example.org/\u2028", "https://quota.example.org",
         Check::ok("https://quota.example.org/quota")},
    });
}

TEST(ServiceURL, MissingOrForeignSchemeIsInsecure) {
    expectCases({
        {"/quota", "/quota", Check::insecure()},
        {"quota.example.org", "quota.example.org", Check::insecure()},
        // Without "://" the ending is kept.
        {"quota.example.org/quota", "quota.example.org/quota", Check::insecure()},
        {"//quota.example.org", "//quota.example.org", Check::insecure()},
        {"ftp://quota.example.org", "ftp://quota.example.org", Check::insecure()},
        {"file:///quota", "file:///quota", Check::insecure()},
        {"http://quota.example.org", "http://quota.example.org", Check::insecure()},
        {"http://localhost.example.org", "http://localhost.example.org", Check::insecure()},
        {"http://%6Cocalhost", "http://%6Cocalhost", Check::insecure()},
    });
}

TEST(ServiceURL, HttpIsAllowedForLoopbackHostsOnly) {
    expectCases({
        {"http://localhost:8443/", "http://localhost:8443",
         Check::ok("http://localhost:8443/quota")},
        {"http://LocalHost.", "http://LocalHost.", Check::ok("http://LocalHost./quota")},
        {"HTTP://LOCALHOST", "HTTP://LOCALHOST", Check::ok("HTTP://LOCALHOST/quota")},
        {"http://127.0.0.1", "http://127.0.0.1", Check::ok("http://127.0.0.1/quota")},
        {"http://127.10.20.30", "http://127.10.20.30", Check::ok("http://127.10.20.30/quota")},
        {"http://127.000.000.001", "http://127.000.000.001",
         Check::ok("http://127.000.000.001/quota")},
        {"http://127.0.0.256", "http://127.0.0.256", Check::insecure()},
        {"http://127.1", "http://127.1", Check::insecure()},
        {"http://[::1]:8443", "http://[::1]:8443", Check::ok("http://[::1]:8443/quota")},
        {"http://[0:0:0:0:0:0:0:1]", "http://[0:0:0:0:0:0:0:1]",
         Check::ok("http://[0:0:0:0:0:0:0:1]/quota")},
        {"http://[::ffff:127.0.0.1]", "http://[::ffff:127.0.0.1]", Check::insecure()},
    });
}

TEST(ServiceURL, PartsABaseMustNotHaveAreInvalid) {
    expectCases({
        {"https:///quota", "https:///quota", Check::invalid()},
        {"https://", "https:", Check::invalid()},
        {"https://:8443", "https://:8443", Check::invalid()},
        {"https://quota.example.org?x=1", "https://quota.example.org?x=1", Check::invalid()},
        {"https://quota.example.org?", "https://quota.example.org?", Check::invalid()},
        {"https://quota.example.org#top", "https://quota.example.org#top", Check::invalid()},
        {"https://quota.example.org#", "https://quota.example.org#", Check::invalid()},
        {"https://user@quota.example.org", "https://user@quota.example.org", Check::invalid()},
        {"https://user:secret@quota.example.org", "https://user:secret@quota.example.org",
         Check::invalid()},
        {"https://@quota.example.org", "https://@quota.example.org", Check::invalid()},
        // User info is judged before the loopback exception.
        {"http://user@quota.example.org", "http://user@quota.example.org", Check::invalid()},
        {"http://user@localhost", "http://user@localhost", Check::invalid()},
        {"", "", Check::invalid()},
        {" \t\r\n\u3000", "", Check::invalid()},
        // Not URL syntax.
        {"https://quota example.org", "https://quota example.org", Check::invalid()},
        {"https://quota.example.org/a b", "https://quota.example.org/a b", Check::invalid()},
        {"https://quota.example.org:port", "https://quota.example.org:port", Check::invalid()},
        {"https://bücher.example.org", "https://bücher.example.org", Check::invalid()},
        {std::string("https://quota.example.org\0x", 27),
         std::string("https://quota.example.org\0x", 27), Check::invalid()},
    });
}

TEST(ServiceURL, PortMustBeOneAConnectionCanUse) {
    expectCases({
        {"https://quota.example.org:0", "https://quota.example.org:0", Check::invalid()},
        {"https://quota.example.org:65536", "https://quota.example.org:65536", Check::invalid()},
        {"https://quota.example.org:99999/", "https://quota.example.org:99999", Check::invalid()},
        {"https://quota.example.org:4294967739", "https://quota.example.org:4294967739",
         Check::invalid()}, // 443 modulo 2^32
        {"https://h:/", "https://h:", Check::invalid()},
        {"https://h:", "https://h:", Check::invalid()},
        {"https://h:abc/", "https://h:abc", Check::invalid()},
        {"https://[::1]:", "https://[::1]:", Check::invalid()},
        // Refused as a bad URL even where plain http alone would make it insecure.
        {"http://quota.example.org:0", "http://quota.example.org:0", Check::invalid()},
        {"http://localhost:70000", "http://localhost:70000", Check::invalid()},
        {"https://h:1", "https://h:1", Check::ok("https://h:1/quota")},
        {"https://h:65535/", "https://h:65535", Check::ok("https://h:65535/quota")},
        {"https://h:00443", "https://h:00443", Check::ok("https://h:00443/quota")},
        {"http://127.0.0.1:8080/api", "http://127.0.0.1:8080/api",
         Check::ok("http://127.0.0.1:8080/api/quota")},
    });
}

TEST(ServiceURL, NormalizeRemovesOnlyOneQuotaEndingAfterAnAuthority) {
    const std::pair<std::string, std::string> cases[] = {
        {"://x/quota", "://x"},
        {"://quota", "://quota"},
        {"https:///quota/", "https:///quota"},
        {"https:///quota/quota", "https:///quota"},
        {"https://quota.example.org/Quota", "https://quota.example.org/Quota"},
        {"/quota/quota", "/quota/quota"},
        {"///", ""},
    };
    for (const auto& [entered, expected] : cases) {
        SCOPED_TRACE(entered);
        EXPECT_EQ(normalize(entered), expected);
    }
}

TEST(ServiceURL, LoopbackHosts) {
    const std::pair<std::string, bool> cases[] = {
        {"localhost", true},
        {" LocalHost. ", true},
        {"::1", true},
        {"[::1]", true},
        {"0:0:0:0:0:0:0:1", true},
        {"127.0.0.1", true},
        {"127.255.255.255", true},
        {"127.0.0.1.", true},
        {"127.00.0.01", true},
        {"", false},
        {"localhost.localdomain", false},
        {"0::1", false},
        {"::ffff:127.0.0.1", false},
        {"128.0.0.1", false},
        {"0127.0.0.1", false},
        {"127.0.0.0001", false},
        {"127.0.0.1.1", false},
        {"127..0.1", false},
        {"127.0.0.", false},
        {"127.0.0.-1", false},
        {"127.0.0.+1", false},
        {"127.0.0.1a", false},
        {"127.0.0.٣", false},
    };
    for (const auto& [host, loopback] : cases) {
        SCOPED_TRACE(host);
        EXPECT_EQ(isLoopbackHost(host), loopback);
    }
}

TEST(ServiceURL, ArbitraryBytesDoNotCrash) {
    std::mt19937 random(20240602);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::string alphabet[] = {"https://", "http://", "/",    "/quota",  "@", "?",
                                    "#",        "[",       "]",    ":",       "%", "127.0.0.1",
                                    " ",        "\u2028",  "\xC3", "\xE2\x80"};
    std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 1);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (int i = length(random); i > 0; --i) {
            if (byte(random) < 160)
                text += alphabet[pick(random)];
            else
                text += static_cast<char>(byte(random));
        }
        const Check verdict = check(normalize(text));
        if (verdict.verdict == Check::Verdict::ok) {
            EXPECT_TRUE(verdict.url.ends_with("/quota")) << text;
        }
        isLoopbackHost(text);
        check(text);
    }
}

} // namespace
