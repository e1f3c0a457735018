/*
 * Finds the file on disk that holds a given code address and loads a library lying in the same
 * folder; EntryBeside relies on FolderOfCode, which relies on FileOfCode.
 */
#include "runtime/Beside.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <dlfcn.h>

namespace zv {

QString FileOfCode(const void *address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
}

QString FolderOfCode(const void *address)
{
    const QString file = FileOfCode(address);
    return file.isEmpty() ? QCoreApplication::applicationDirPath() : QFileInfo(file).absolutePath();
}

void *EntryBeside(const void *address, const QString &fileName, const char *entry, QString *why)
{
    // Destroying a QLibrary does not unload what it loaded, so the returned address stays valid
    // after this local object.
    QLibrary library(FolderOfCode(address) + QLatin1Char('/') + fileName);
    const QFunctionPointer found = library.resolve(entry);
    if (!found && why)
        *why = library.errorString();
    return reinterpret_cast<void *>(found);
}

} // namespace zv
