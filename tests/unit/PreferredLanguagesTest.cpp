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
        // Either spelling of a region finds the folder.
        {{{"LANG", "pt-BR"}}, {"pt-BR", "pt_BR", "pt"}},
        {{{"LANG", "de_DE"}, {"LANGUAGE", "pt_BR"}}, {"pt_BR", "pt-BR", "pt"}},
        // Portuguese without a table of its own reads Brazilian Portuguese before English.
        {{{"LANG", "pt_PT.UTF-8"}}, {"pt_PT", "pt-PT", "pt", "pt_BR", "pt-BR"}},
        {{{"LANG", "pt"}}, {"pt", "pt_BR", "pt-BR"}},
        // Chinese is found by its script, which the region stands for.
        {{{"LANG", "zh_CN.UTF-8"}}, {"zh_CN", "zh-CN", "zh_Hans", "zh-Hans", "zh"}},
        {{{"LANG", "zh_SG"}}, {"zh_SG", "zh-SG", "zh_Hans", "zh-Hans", "zh"}},
        {{{"LANG", "zh"}}, {"zh", "zh_Hans", "zh-Hans"}},
        {{{"LANG", "en_US"}, {"LANGUAGE", "zh-Hans"}}, {"zh-Hans", "zh_Hans", "zh"}},
        {{{"LANG", "zh_TW.UTF-8"}}, {"zh_TW", "zh-TW", "zh_Hant", "zh-Hant"}},
        {{{"LANG", "zh_HK"}, {"LANGUAGE", "zh_HK:en"}},
         {"zh_HK", "zh-HK", "zh_Hant", "zh-Hant", "en"}},
        {{{"LANG", "zh_Hant_TW"}}, {"zh_Hant_TW", "zh-Hant-TW", "zh_Hant", "zh-Hant"}},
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
