// The layer-shell module as the popover loads it, on sway (with-sway), from a program with no
// module beside it: the build places this test in a folder of its own, with the texts but not
// the modules. No layer shell then, and one line that names the module; the panel is a window
// (PopoverWindow's tests on sway, which load the module the build placed, show the rest).

#include "LayerShellPlacement.h"
#include "Localization.h"
#include "ResourceBundle.h"

#include <QGuiApplication>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace larchwell {
namespace {

// What `step` writes to standard error.
template <typename Step> std::string standardError(Step step) {
    std::FILE* captured = std::tmpfile();
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(captured), STDERR_FILENO);
    step();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text(std::size_t(std::ftell(captured)), '\0');
    std::rewind(captured);
    text.resize(std::fread(text.data(), 1, text.size(), captured));
    std::fclose(captured);
    return text;
}

TEST(LayerShellModule, AMissingOneIsNamedAndThePanelGoesWithoutLayerShell) {
    LayerShellPlacement::allowRolelessWindows();
    int argc = 1;
    char name[] = "layer_shell_module";
    char* argv[] = {name, nullptr};
    const QGuiApplication application(argc, argv);
    ASSERT_TRUE(QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        << "run through with-sway";

    std::unique_ptr<LayerShellPlacement> placement;
    const std::string said =
        standardError([&placement] { placement = LayerShellPlacement::create(); });
    EXPECT_EQ(placement, nullptr);
    const std::string module =
        (*currentMainBundle().executableDir / LARCHWELL_LAYER_SHELL_MODULE).lexically_normal();
    const std::string line = L("app.layer_shell_unusable", module, std::string("\x01"));
    const std::string before = line.substr(0, line.find('\x01'));
    EXPECT_TRUE(said.starts_with(before)) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
}

} // namespace
} // namespace larchwell
