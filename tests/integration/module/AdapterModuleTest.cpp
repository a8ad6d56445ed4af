// AdapterModule loading the real module and failing on a missing or damaged one; the ports of
// LoadedAdapters answering as their absent components while no module loaded.

#include "AdapterModule.h"

#include "LoadedAdapters.h"
#include "ManualQueue.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace larchwell {
namespace {

using testing::ManualQueue;

class AdapterModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("larchwell-module-test." + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // What `whenLoaded` hands over, once the main queue has run it.
    std::optional<const AdapterFactories*> loaded(AdapterModule& module) {
        std::optional<const AdapterFactories*> seen;
        module.whenLoaded([&seen](const AdapterFactories* factories) { seen = factories; });
        module.load();
        queue->runUntil([&seen] { return seen.has_value(); });
        return seen;
    }

    std::filesystem::path folder;
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
};

TEST_F(AdapterModuleTest, TheBuiltModuleLoadsOnceForEveryThread) {
    AdapterModule module(std::filesystem::path(LARCHWELL_ADAPTER_MODULE_FILE), queue);
    EXPECT_FALSE(module.missing());
    const AdapterFactories* fromAnother = nullptr;
    std::thread another([&] { fromAnother = module.factories(); });
    const auto seen = loaded(module);
    another.join();
    ASSERT_TRUE(seen.has_value());
    ASSERT_NE(*seen, nullptr);
    EXPECT_EQ(fromAnother, *seen);
    EXPECT_EQ(module.factories(), *seen);
    EXPECT_EQ((*seen)->version, adapterFactoriesVersion);
    EXPECT_EQ(module.failure(), "");
}

// Core's adapters on libcrypto and libpsl, as the program reaches them: through the module.
TEST_F(AdapterModuleTest, TheModulesStandInsHashEncodeAndKnowPublicSuffixes) {
    const auto module = std::make_shared<AdapterModule>(
        std::filesystem::path(LARCHWELL_ADAPTER_MODULE_FILE), queue);
    // The load's end is taken from the main queue first, so that nothing is left queued there.
    const auto seen = loaded(*module);
    ASSERT_TRUE(seen && *seen);
    const auto codec = loadedSecretCodec(module);
    const SecretCodec::Digest abc = codec->sha256("abc");
    EXPECT_EQ(abc.front(), 0xba);
    EXPECT_EQ(abc.back(), 0xad);
    const std::string_view pair = "Aladdin:open sesame";
    std::string encoded(SecretCodec::base64Size(pair.size()), '\0');
    encoded.resize(codec->base64(pair, encoded.data()));
    EXPECT_EQ(encoded, "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");

    const auto suffixes = loadedPublicSuffixList(module);
    EXPECT_EQ(suffixes->registrableDomain("files.example.co.uk"), "example.co.uk");
    EXPECT_EQ(suffixes->registrableDomain("alice.github.io"), "alice.github.io");
    EXPECT_EQ(suffixes->registrableDomain("co.uk"), std::nullopt);
}

TEST_F(AdapterModuleTest, AMissingOrDamagedModuleIsAFailureThatNamesIt) {
    const auto missing = folder / "missing" / "larchwell-adapters.so";
    const auto damaged = folder / "larchwell-adapters.so";
    std::ofstream(damaged) << "not a library\n";
    for (const auto& path : {missing, damaged}) {
        SCOPED_TRACE(path);
        AdapterModule module(path, queue);
        EXPECT_EQ(module.missing().has_value(), path == missing);
        if (path == missing) {
            EXPECT_NE(module.missing()->find(path.string()), std::string::npos);
        }
        const auto seen = loaded(module);
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(*seen, nullptr);
        EXPECT_EQ(module.factories(), nullptr);
        EXPECT_NE(module.failure().find(path.string()), std::string::npos) << module.failure();
    }
}

TEST_F(AdapterModuleTest, WithoutAModuleThePortsAnswerAsTheirAbsentComponents) {
    const auto module = std::make_shared<AdapterModule>(folder / "none.so", queue);

    // The keyring's thread asks before the load has begun.
    OSStatus status = KeychainStatus::success;
    std::thread keychain([&] {
        status = loadedSecureItemStore(module)->copyData({"service", "account"}).status;
    });
    keychain.join();
    EXPECT_EQ(status, KeychainStatus::notAvailable);
    // The load's end reaches the main queue after the keyring's thread has its answer; what
    // waits for it there runs before the ports below are asked.
    EXPECT_EQ(loaded(*module), std::optional<const AdapterFactories*>(nullptr));

    std::optional<TransportAnswer> answer;
    const auto task = loadedHttpSession(module, queue)
                          ->dataTask({"https://quota.example.org/quota", {}, 5},
                                     [&answer](TransportAnswer got) { answer = got; });
    task->resume();
    queue->runUntil([&answer] { return answer.has_value(); });
    ASSERT_TRUE(answer && answer->error);
    EXPECT_FALSE(answer->error->cancelled);
    EXPECT_EQ(answer->error->description, module->failure());

    const auto history = loadedHistoryStore(module);
    EXPECT_FALSE(history->record("user", HistorySample{}));
    EXPECT_TRUE(history->samplesSince("user", 0).empty());

    std::optional<bool> shown;
    loadedDesktopPrograms(module, queue)->showFolder("/tmp", [&shown](bool ok) { shown = ok; });
    queue->runUntil([&shown] { return shown.has_value(); });
    EXPECT_EQ(shown, false);

    // Nothing is confirmed without the list: the file server's password stays at home.
    EXPECT_EQ(loadedPublicSuffixList(module)->registrableDomain("files.example.org"), std::nullopt);

    SystemMounts mounts = loadedFileManagerMounts(module, queue);
    bool changed = false;
    mounts.events->start([&changed] { changed = true; });
    queue->runUntilIdle();
    EXPECT_TRUE(mounts.table->mountedFromNames().empty());
    EXPECT_FALSE(changed);
}

} // namespace
} // namespace larchwell
