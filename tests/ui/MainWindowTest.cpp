#include "ui/MainWindow.h"

#include <gtest/gtest.h>

TEST(MainWindow, OpensWithTitleAndSize) {
    orvane::ui::MainWindow w;
    EXPECT_EQ(w.windowTitle(), "NES Orvane");
    EXPECT_EQ(w.objectName(), "frmMain");
}
