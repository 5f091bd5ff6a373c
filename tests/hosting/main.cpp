#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

// The monitor and dialog tests run on the offscreen platform, where nothing is embedded.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
