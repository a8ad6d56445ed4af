#include "HostMatch.h"

#include "PslPublicSuffixList.h"

#include <gtest/gtest.h>
#include <random>
#include <unicode/locid.h>

using larchwell::PslPublicSuffixList;
using larchwell::HostMatch::canonical;

namespace {

// The parent-domain test over the list the program reads.
bool sharesParentDomain(std::string_view first, std::string_view second) {
    return larchwell::HostMatch::sharesParentDomain(first, second, PslPublicSuffixList());
}

struct CanonicalCase {
    std::string host;
    std::string expected;
};

TEST(HostMatchCanonical, TrimsLowerCasesAndDropsBracketsAndOneDot) {
    const CanonicalCase cases[] = {
        {"files.example.org", "files.example.org"},
        {"  FILES.EXAMPLE.ORG.\t", "files.example.org"},
        {"   ", ""},
        {"", ""},
        {"[]", ""},
        {"[", "["},
        {"files.example.org..", "files.example.org."},
        {"[FE80::1]", "fe80::1"},
        // Brackets are tested before the dot goes, so they stay.
        {"[::1].", "[::1]"},
        // Inner white space, ports and empty labels are not its business.
        {"Files Example.org", "files example.org"},
        {"Files.Example.org:445", "files.example.org:445"},
        {"a..b", "a..b"},
        // Unicode white space and line breaks on both ends.
        {"\u00A0files.example.org\u2028", "files.example.org"},
        {"\r\n\u3000files.example.org\u0085\u2029\u202F\v\f", "files.example.org"},
        {"\u00A0\u2007\u200A", ""},
        // A zero-width space is not white space.
        {"\u200Bfiles.example.org", "\u200Bfiles.example.org"},
        // Full case mapping, not ASCII only.
        {"ÄRZTE.EXAMPLE.ORG", "ärzte.example.org"},
        {"ΑΘΗΝΑ.example.org", "αθηνα.example.org"},
        {"İ.example.org", "i\u0307.example.org"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(canonical(c.host), c.expected);
    }
}

TEST(HostMatchCanonical, IgnoresTheDefaultLocale) {
    const icu::Locale previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
    ASSERT_FALSE(U_FAILURE(status));
    // Under Turkish rules "I" would become a dotless "ı".
    const std::string lowered = canonical("FILES.INTRANET.EXAMPLE.ORG");
    icu::Locale::setDefault(previous, status);
    EXPECT_EQ(lowered, "files.intranet.example.org");
}

TEST(HostMatchCanonical, KeepsIllFormedUTF8) {
    EXPECT_EQ(canonical(" A\xFF\xFE"
                        "B "),
              "a\xFF\xFE"
              "b");
    EXPECT_EQ(canonical("\xC3"), "\xC3");
    EXPECT_EQ(canonical("\xE2\x80"), "\xE2\x80");
    EXPECT_EQ(canonical(std::string("a\0B", 3)), std::string("a\0b", 3));
}

struct PairCase {
    std::string first;
    std::string second;
    bool shared;
};

template <std::size_t N> void expectPairs(const PairCase (&cases)[N]) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + " | " + c.second);
        EXPECT_EQ(sharesParentDomain(c.first, c.second), c.shared);
        EXPECT_EQ(sharesParentDomain(c.second, c.first), c.shared);
    }
}

TEST(HostMatchSharesParentDomain, Table) {
    const PairCase cases[] = {
        {"files.example.org", "quota.example.org", true},
        {" \tFiles.Example.ORG. \n", "quota.example.org", true},
        {"example.org", "quota.example.org", true},
        {"files.co.uk", "quota.co.uk", false},
        {"files.ORG.uk", "quota.org.uk", false},
        {"co.uk", "quota.co.uk", false},
        {"files.uni.co.uk", "quota.uni.co.uk", true},
        {"files.org", "quota.org", false},
        {"files.example.org", "files.example.net", false},
        {"fileserver", "fileserver", true},
        {"fileserver", "quotaserver", false},
        {"10.0.0.1", "10.0.0.1", true},
        {"10.0.0.1", "10.0.0.2", false},
        // Three trailing groups in common: only the literal test says no.
        {"192.168.1.10", "10.168.1.10", false},
        {"1.2.3.4.5", "9.2.3.4.5", false},
        {"[fe80::1]", "x.example.org", false},
        {"[fe80::1]", "fe80::1", true},
        // A colon marks an address, so a name with a port is never trusted.
        {"files.example.org:445", "quota.example.org:445", false},
        {"files..example.org", "quota.example.org", false},
        {".files.example.org", "quota.example.org", false},
        {"files.example.org..", "quota.example.org", false},
        {"", "x.example.org", false},
        {"   ", "   ", false},
        {"123.example.org", "x.example.org", true},
        {"files.ÄRZTE.example", "quota.ärzte.example", true},
        // Ill-formed bytes are not merged into one replacement character.
        {"\xFE", "\xFF", false},
    };
    expectPairs(cases);
}

// Under a public suffix the label rule would say yes, yet the two names belong to unrelated
// parties; within one registered domain the answer stays yes.
TEST(HostMatchSharesParentDomain, OneRegistrableDomainByThePublicSuffixList) {
    const PairCase cases[] = {
        {"files.ltd.uk", "quota.ltd.uk", false},
        {"files.school.k12.ca.us", "quota.other.k12.ca.us", false},
        {"k12.ca.us", "quota.k12.ca.us", false},
        {"alice.github.io", "mallory.github.io", false},
        {"github.io", "mallory.github.io", false},
        {"files.herokuapp.com", "quota.herokuapp.com", false},
        {"files.s3.amazonaws.com", "quota.s3.amazonaws.com", false},
        {"files.example.blogspot.com", "quota.example.blogspot.com", true},
        {"files.school.k12.ca.us", "quota.school.k12.ca.us", true},
        {"files.uni-x.ac.uk", "quota.uni-x.ac.uk", true},
        {"files.dept.example.com", "quota.example.com", true},
        {"files.example.co.jp", "quota.example.co.jp", true},
        {"files.bücher.de", "quota.bücher.de", true},
        {"files.corp.internal", "quota.corp.internal", true}, // unlisted top-level label
        // What the label rule refuses stays refused.
        {"files.co.uk", "quota.co.uk", false},
        {"files.example.org", "quota.example.net", false},
    };
    expectPairs(cases);
    EXPECT_TRUE(sharesParentDomain("github.io", "GitHub.io.")) << "one host is one host";
}

TEST(HostMatch, ArbitraryBytesDoNotCrash) {
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::string alphabet[] = {".", "[", "]", ":", " ", "\u00A0", "\xC3", "\xE2\x80", "İ"};
    std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 1);
    const PslPublicSuffixList suffixes;
    for (int round = 0; round < 5000; ++round) {
        std::string host;
        for (int i = length(random); i > 0; --i) {
            if (byte(random) < 128)
                host += alphabet[pick(random)];
            else
                host += static_cast<char>(byte(random));
        }
        const std::string once = canonical(host);
        larchwell::HostMatch::sharesParentDomain(host, once, suffixes);
        larchwell::HostMatch::sharesParentDomain(host, "quota.example.org", suffixes);
    }
}

} // namespace
