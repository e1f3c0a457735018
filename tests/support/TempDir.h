#pragma once
// A temporary folder for one test, removed with the test.
#include <QString>
#include <QTemporaryDir>

namespace zvtest {

class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }
    bool isValid() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
};

} // namespace zvtest
