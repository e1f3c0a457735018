#pragma once
// The folders the program works with. Each one is settable, so tests point them at their own
// temporary folders and never at the real home. Paths come without a trailing "/".
#include <QString>

namespace zv::ui {

enum class Folder {
    Program, // the executable's folder (bin/ of the build)
    Documents, // the user's documents folder
    Config, // the base of per-user settings: $XDG_CONFIG_HOME, else ~/.config
    Data, // the base of per-user data: $XDG_DATA_HOME, else ~/.local/share
    Temp // $TMPDIR, else /tmp
};

QString FolderPath(Folder folder);
// An empty path goes back to the system's folder.
void SetFolderPath(Folder folder, const QString &path);
void ResetFolderPaths();

inline QString ProgramFolder()
{
    return FolderPath(Folder::Program);
}
inline QString DocumentsFolder()
{
    return FolderPath(Folder::Documents);
}
inline QString ConfigFolder()
{
    return FolderPath(Folder::Config);
}
inline QString DataFolder()
{
    return FolderPath(Folder::Data);
}
inline QString TempFolder()
{
    return FolderPath(Folder::Temp);
}

} // namespace zv::ui
