#pragma once
// Paths and folders. (The case-blind list lookup Findlistindex: modLists.h.)
#include <QString>
#include <cstdint>

class QWidget;

// Special-folder ids in the system's numbering: 0 the desktop, 5 Documents ...
namespace csidl {
constexpr std::int32_t Desktop = 0x00;
constexpr std::int32_t Personal = 0x05;
constexpr std::int32_t MyMusic = 0x0d;
constexpr std::int32_t MyVideo = 0x0e;
constexpr std::int32_t DesktopDirectory = 0x10;
constexpr std::int32_t AppData = 0x1a;
constexpr std::int32_t LocalAppData = 0x1c;
constexpr std::int32_t InternetCache = 0x20;
constexpr std::int32_t Profile = 0x28;
constexpr std::int32_t MyPictures = 0x27;
} // namespace csidl

// The folder the user picks under the root (0: everything); "" when cancelled.
QString BrowseForFolder(QWidget *owner, const QString &title, std::int32_t flags, std::int32_t root);
// The special folder's path, made (with its parents) when missing; "" for an id this system does not
// have, and "" after telling the user when the folder cannot be made.
QString GetSpecialFolder(std::int32_t id);
// The special folder's path, or "Folder Does Not Exist" / "Folder Not Valid on this OS".
QString GetMySpecialPath(std::int32_t id);
// The folder part of a path with its final "/"; "-1" when there is none.
QString GetFolderOfPath(const QString &path);
// The file name without folder and extension, blanks trimmed; "-1" without a "/" or a "." after it.
QString GetFileTitle(const QString &path);
// A path of `maxLength` characters or more becomes its start, "/.../", its title and its own
// extension. "" (logged) when the title is longer than `maxLength`.
QString MakePathShort(const QString &path, std::int16_t maxLength);
