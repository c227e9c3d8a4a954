// Test entry for window-fit tests: a QApplication on the offscreen platform
// with a 1366 x 768 screen.
#include <gtest/gtest.h>

#include <QApplication>

#include "WindowFit.h"

int main(int argc, char** argv) {
    kivo::test::UseLaptopScreen();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
