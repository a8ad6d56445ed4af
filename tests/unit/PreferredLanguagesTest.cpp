#include "PreferredLanguages.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace larchwell {
namespace {

using Environment = std::map<std::string, std::string>;
using Names = std::vector<std::string>;

TEST(PreferredLanguages, FollowsGettextOrderOverTheEnvironment) {
    struct Row {
        Environment environment;
        Names expected;
    };
    const Row rows[] = {
        {{}, {"en"}},
        {{{"LANG", ""}}, {"en"}},
        {{{"LANG", "C"}}, {"en"}},
        {{{"LANG", "POSIX"}}, {"en"}},
        {{{"LANG", "de"}}, {"de"}},
        {{{"LANG", "de_DE.UTF-8"}}, {"de_DE", "de-DE", "de"}},
        {{{"LANG", "de_DE@euro"}}, {"de_DE", "de-DE", "de"}},
        {{{"LANG", "de_DE"}, {"LC_MESSAGES", "fr_CA.UTF-8"}}, {"fr_CA", "fr-CA", "fr"}},
        {{{"LANG", "de_DE"}, {"LC_MESSAGES", "fr"}, {"LC_ALL", "en_GB"}}, {"en_GB", "en-GB", "en"}},
        {{{"LANG", "de_DE"}, {"LC_ALL", ""}}, {"de_DE", "de-DE", "de"}},
        // The C locale ignores LANGUAGE, as gettext does.
        {{{"LANG", "C"}, {"LANGUAGE", "de"}}, {"en"}},
        {{{"LANGUAGE", "de"}}, {"en"}},
        {{{"LANG", "de_DE"}, {"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "fr"}}, {"en"}},
        // Otherwise LANGUAGE takes the place of the locale.
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr:de_AT"}}, {"fr", "de_AT", "de-AT", "de"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr::en"}}, {"fr", "en"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "de:C"}}, {"de", "en"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "de:de"}}, {"de"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", ""}}, {"de_DE", "de-DE", "de"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", ":"}}, {"de_DE", "de-DE", "de"}},
        // No entry can step out of the bundle.
        {{{"LANG", "fr"}, {"LANGUAGE", "../../etc:de/x:de"}}, {"de"}},
        {{{"LANG", "../x"}}, {}},
    };
    for (const auto& row : rows) {
        const auto names = preferredLocalizations([&](const char* name) {
            const auto found = row.environment.find(name);
            return found == row.environment.end() ? std::nullopt
                                                  : std::optional<std::string>(found->second);
        });
        EXPECT_EQ(names, row.expected) << ::testing::PrintToString(row.environment);
    }
}

} // namespace
} // namespace larchwell
