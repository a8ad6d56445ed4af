#include <QCoreApplication>
#include <gtest/gtest.h>

// Tests that wait for D-Bus replies and signals need one application object, and with it Qt's
// event loop, for the whole run.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
