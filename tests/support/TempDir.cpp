/*
 * Uses /dev/shm only when asked and present, otherwise the system's temporary folder.
 */
#include "TempDir.h"
#include <QDir>

namespace zvtest {

TempDir::TempDir(bool inMemory)
    : dir_((inMemory && QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath()) + "/zv-test-XXXXXX")
{}

} // namespace zvtest
