#include "TestEnvironment.h"

#include <QDir>
#include <cstdlib>
#include <sys/stat.h>

namespace zvtest {

TestEnvironment::TestEnvironment()
    : runtimeDir_(QDir::tempPath() + "/zv-test-runtime-XXXXXX"), configDir_(QDir::tempPath() + "/zv-test-config-XXXXXX")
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
