#pragma once
// The desktop's own side of a file-type association: a shared-mime-info type for the extension, its icon
// and a .desktop entry that opens the files, with the program's icon when it has one, under the user's data
// folder ($XDG_DATA_HOME, normally ~/.local/share). Files are written only when missing or different, and
// the desktop's caches are brought up to date only when something changed. Nothing is written for a
// program whose package installed the desktop's files for it in the system's data folders.
#include <QString>

namespace zvaddon {

struct DesktopAssociation {
    QString appTitle; // "Zorvane"
    QString extension; // ".zvd"
    QString typeName; // "Zorvane Data File"
    QString iconFile; // any image Qt reads (.ico included); may be empty
    QString program; // the program that opens the files
    QString programIcon; // the program's own icon (SVG), named by the entry; may be empty
};

// "application/x-zorvane-zvd"
QString MimeTypeFor(const QString &appTitle, const QString &extension);

// Quotes one argument for a .desktop Exec line.
QString DesktopExecArgument(const QString &argument);

// Writes what is missing or changed; returns true when any file was written.
bool WriteDesktopAssociation(const DesktopAssociation &a);

} // namespace zvaddon
