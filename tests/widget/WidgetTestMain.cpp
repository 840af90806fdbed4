// The widget tests run the real program objects on Qt's offscreen platform with a known
// screen, a known font, and a settings folder and a journal folder of their own.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const QByteArray config = QByteArray(TOLVANE_TEST_SOURCE_DIR) + "/widget/offscreen.json";
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    }
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    qputenv("QT_SCALE_FACTOR", qEnvironmentVariable("TOLVANE_TEST_SCALE", "1").toUtf8());
    QApplication app(argc, argv);
    QApplication::setCursorFlashTime(0);  // a caret that does not blink makes pixels repeatable
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
