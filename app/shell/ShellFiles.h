#pragma once
// Path texts as the shell shows and compares them.
#include <QString>

namespace shellfiles {

// True when a file or folder of that path exists; false for "".
bool FileExists(const QString &path);
// The trimmed text between the last "/" and the last "."; "-1" when either is missing.
QString GetFileTitle(const QString &path);
// The path up to and including its last "/"; "-1" when there is none.
QString GetFolderOfPath(const QString &path);
// The path unchanged when shorter than maxLength; else its first (maxLength - title length)
// characters, "/.../", the file title and ".zvd"; "" when the title is longer than maxLength.
QString MakePathShort(const QString &path, int maxLength);

} // namespace shellfiles
