#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <sys/stat.h>

namespace zvtest {

namespace {
// The runtime folder holds the program's sockets, whose whole path holds at most 107 bytes: under a
// temporary folder too deep for "/zv-instance-<16 digits>.sock" and some room it goes under /tmp.
QString RuntimeFolderTemplate()
{
    const QString under = QDir::tempPath() + "/zv-test-runtime-XXXXXX";
    constexpr int kSocketName = 40;
    return QFile::encodeName(under).size() + kSocketName <= 107 ? under : QStringLiteral("/tmp/zv-test-runtime-XXXXXX");
}
} // namespace

TestEnvironment::TestEnvironment()
    : runtimeDir_(RuntimeFolderTemplate()), configDir_(QDir::tempPath() + "/zv-test-config-XXXXXX")
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (runtimeDir_.isValid()) {
        chmod(runtimeDir_.path().toLocal8Bit().constData(), 0700);
        setenv("XDG_RUNTIME_DIR", runtimeDir_.path().toLocal8Bit().constData(), 1);
    }
    if (configDir_.isValid())
        setenv("XDG_CONFIG_HOME", configDir_.path().toLocal8Bit().constData(), 1);
}

} // namespace zvtest
