#pragma once
// Reads a member of a zip archive (a workbook's sheet, say) so tests can check what was written.
#include <QByteArray>
#include <QString>

namespace zvtest {

// The member `name` of the archive at `zipPath`, unpacked; empty when either is missing.
QByteArray ZipMember(const QString &zipPath, const QString &name);

} // namespace zvtest
