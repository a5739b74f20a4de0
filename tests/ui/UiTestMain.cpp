// Widget tests run the real windows on the offscreen platform.
#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    // The layout test runs this program again on an offscreen screen of its own making.
    const QByteArray platform = qgetenv("ORVANE_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    QApplication app(argc, argv);
    QFont font = QApplication::font();
    if (qEnvironmentVariableIsSet("ORVANE_LAYOUT_CHILD")) {
        // A common desktop font, in points, so the screen's DPI scales it as it would.
        font.setPointSize(10);
    } else {
        // The windows follow the user's font; the tests use the 11-pixel one the main window's
        // geometry is given for (the layout test tries a larger one too).
        font.setPixelSize(11);
    }
    QApplication::setFont(font);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
