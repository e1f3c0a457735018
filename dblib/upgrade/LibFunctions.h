#pragma once
// The library's own path and field routines. The program has the same four in its shared module; the
// library loads nothing of the program, so it keeps copies that behave alike.
#include "db/Recordset.h"
#include "runtime/Value.h"

#include <QString>

namespace upgrade {

// The path up to and including its last "/", or "-1" when it has none.
QString GetFolderOfPath(const QString &path);
// True when a file or folder matches the path; the last part may hold "*" and "?".
bool FileExists(const QString &path);
// The name between the last "/" and the last ".", blanks trimmed; "-1" without either.
QString GetFileTitle(const QString &path);
// 0 (a 16-bit integer) for Null, Empty or ""; the value unchanged otherwise.
zv::Variant FieldValue(const zv::db::Field &field);

// The user's Documents folder without a closing "/"; "Folder Does Not Exist" when it is missing and
// "Folder Not Valid on this OS" when none is known.
QString GetMyDocumentsPath();

// The portfolio root ("<Documents>/My Zorvane Portfolio/", with its closing "/") and the file title of
// the portfolio being upgraded, one copy per thread, kept while the library stays loaded; empty until
// a step has set them.
extern thread_local QString strDBRoot;
extern thread_local QString strDBTitle;

} // namespace upgrade
