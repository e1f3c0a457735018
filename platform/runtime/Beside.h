#pragma once
// What links more than the start needs (the network, the market-data socket, the spreadsheet writer, the
// help engine) lies in a library of its own beside the library that uses it, loaded with its first use.
#include <QString>

namespace zv {

// The file of the shared object (or program) that holds `address`; empty when that cannot be told.
QString FileOfCode(const void *address);
// The folder of the shared object that holds `address`; the program's folder when that cannot be told.
QString FolderOfCode(const void *address);

// `entry` of the library `fileName` in the folder of the shared object that holds `address`, loaded on
// the first call and kept loaded. Null, with the loader's reason in `why`, when either is missing.
void *EntryBeside(const void *address, const QString &fileName, const char *entry, QString *why = nullptr);

} // namespace zv
