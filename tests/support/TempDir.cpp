#include "TempDir.h"
#include <QDir>

namespace zvtest {

TempDir::TempDir() : dir_(QDir::tempPath() + "/zv-test-XXXXXX") {}

} // namespace zvtest
