#pragma once
// Version texts of the help and web engines' libraries, in the form "4.72.7290.00" / "4.70.1155", and the
// release names and minimum versions the help object compares them with.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace zvaddon {

using FileVersion = std::array<std::int16_t, 4>; // major, minor, build, private

// major "." minor (2 digits) "." then build (2) "." private (2) when build > 0, else private (4).
QString VersionText(const FileVersion &v);
// The version a library carries in its real file name ("libQt6Help.so.6.4.2" -> 6, 4, 2, 0), symbolic
// links followed; nullopt when the file is missing or its name carries no version.
std::optional<FileVersion> FileVersionOf(const QString &path);

// "unknown" when the text matches no release.
QString HelpReleaseName(const QString &versionText);
QString WebReleaseName(const QString &versionText);
// The lowest acceptable text for a minimum release; empty for a value without one.
QString MinimumHelpText(std::int32_t release);
QString MinimumWebText(std::int32_t release);

// The libraries this process has for help and web pages; empty when not installed.
QString HelpEngineLibrary();
QString WebEngineLibrary();

} // namespace zvaddon
