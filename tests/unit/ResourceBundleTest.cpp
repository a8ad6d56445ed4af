#include "ResourceBundle.h"

#include "BuildConfig.h"
#include "TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace larchwell {
namespace {

namespace fs = std::filesystem;

// An application directory laid out as an install: <app>/bin/<exe>, <app>/share/larchwell.
class BundleSearchTest : public ::testing::Test {
  protected:
    MainBundle main() const { return {resources(), app(), executables()}; }
    fs::path app() const { return temp.path() / "app"; }
    fs::path resources() const { return app() / "share" / "larchwell"; }
    fs::path executables() const { return app() / "bin"; }
    void placeBundleIn(const fs::path& dir) const { fs::create_directories(dir / bundleName()); }

    testing::TemporaryDirectory temp;
};

TEST_F(BundleSearchTest, FirstCandidateHoldingTheBundleWins) {
    placeBundleIn(resources());
    placeBundleIn(app());
    placeBundleIn(executables());
    const auto search = findLocalizationBundle(main());
    EXPECT_EQ(search.directory, resources() / bundleName());
    EXPECT_FALSE(search.diagnostic);
}

TEST_F(BundleSearchTest, LaterCandidatesAreTriedInOrder) {
    placeBundleIn(executables());
    EXPECT_EQ(findLocalizationBundle(main()).directory, executables() / bundleName());
    placeBundleIn(app());
    EXPECT_EQ(findLocalizationBundle(main()).directory, app() / bundleName());
    EXPECT_FALSE(findLocalizationBundle(main()).diagnostic);
}

TEST_F(BundleSearchTest, MissingBundleFallsBackToMainWithOneDiagnostic) {
    fs::create_directories(executables());
    temp.write(fs::path("app/share/larchwell") / bundleName(), "a file is not a bundle");
    const auto search = findLocalizationBundle(main());
    EXPECT_EQ(search.directory, resources());
    ASSERT_TRUE(search.diagnostic);
    EXPECT_EQ(*search.diagnostic,
              "Larchwell: ERROR: Larchwell_Larchwell.bundle not found (searched: " +
                  resources().string() + ", " + app().string() + ", " + executables().string() +
                  "). UI strings fall back to Bundle.main and will show raw keys - rebuild with "
                  "scripts/build-app.");
    EXPECT_EQ(search.diagnostic->find('\n'), std::string::npos);
}

TEST_F(BundleSearchTest, AbsentCandidatesAreNeitherTriedNorListed) {
    placeBundleIn(executables());
    const auto search = findLocalizationBundle({std::nullopt, app(), std::nullopt});
    EXPECT_EQ(search.directory, app());
    ASSERT_TRUE(search.diagnostic);
    EXPECT_NE(search.diagnostic->find("(searched: " + app().string() + ")."), std::string::npos);
}

TEST(MainBundle, IsDerivedFromTheRunningExecutable) {
    const auto executable = fs::read_symlink("/proc/self/exe");
    const auto bundle = currentMainBundle();
    EXPECT_EQ(bundle.executableDir, executable.parent_path());
    EXPECT_EQ(bundle.bundleDir, executable.parent_path().parent_path());
    EXPECT_EQ(bundle.resourceDir, executable.parent_path().parent_path() / "share" / "larchwell");
}

} // namespace
} // namespace larchwell
