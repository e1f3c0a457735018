// Every test executable runs with a QApplication (windows are created offscreen) and a private
// runtime folder, so tests running side by side never share sockets or settings.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir runtimeDir(QDir::tempPath() + "/zv-test-runtime-XXXXXX");
    if (runtimeDir.isValid()) {
        chmod(runtimeDir.path().toLocal8Bit().constData(), 0700);
        setenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit().constData(), 1);
    }
    // A test that forgets to point the settings store elsewhere still never writes the real home's.
    QTemporaryDir configDir(QDir::tempPath() + "/zv-test-config-XXXXXX");
    if (configDir.isValid())
        setenv("XDG_CONFIG_HOME", configDir.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
