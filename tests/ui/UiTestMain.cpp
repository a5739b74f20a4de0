// Widget tests run the real windows on the offscreen platform.
#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The windows follow the user's font; the tests use the 11-pixel one the main window's
    // geometry is given for (the layout test tries a larger one too).
    QFont font = QApplication::font();
    font.setPixelSize(11);
    QApplication::setFont(font);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
