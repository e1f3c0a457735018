#pragma once
// A temporary folder for one test, removed with the test.
#include <QString>
#include <QTemporaryDir>

namespace zvtest {

class TempDir {
public:
    // `inMemory`: on a memory file system where there is one, for tests that write thousands of files
    // through writers that sync each one to disk.
    explicit TempDir(bool inMemory = false);
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }
    bool isValid() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
};

} // namespace zvtest
