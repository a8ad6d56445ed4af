#include "LayerShellPlacement.h"

#include <QApplication>
#include <gtest/gtest.h>

// Widget tests need one application object for the whole run, and no display:
// the offscreen platform unless the caller chose another (test discovery runs
// this program without the tests' environment), and a runtime folder in the build
// folder unless the caller has one (Qt would make one in /tmp and leave it).
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no application: Qt would make a runtime folder in /tmp for it.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", LARCHWELL_TEST_RUNTIME_DIR);
    larchwell::LayerShellPlacement::allowRolelessWindows();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
