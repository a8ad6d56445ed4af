#include "LayerShellPlacement.h"

#include <QApplication>
#include <gtest/gtest.h>

// Widget tests need one application object for the whole run, and no display:
// the offscreen platform unless the caller chose another (test discovery runs
// this program without the tests' environment).
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    larchwell::LayerShellPlacement::allowRolelessWindows();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
