#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/qt/guardedapplication.h"
#include "support/testsupport.h"

// The Qt tests need an application object; without a display they run on the offscreen platform
// (also when the test list is read at build time).
int main(int argc, char** argv) {
    vc::test::RerunWithFreedMemoryOverwritten(argv);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    vc::TGuardedApplication app(argc, argv);  // as the programs run
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
