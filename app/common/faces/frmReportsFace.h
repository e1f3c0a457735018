#pragma once
// The report catalogue as the main window's report popup reaches it: by name, from a folder before
// its own.
#include "common/modForms.h"

#include <QString>

namespace frmReportsFace {

inline const QString Name = QStringLiteral("frmReports");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(cmdView_Click);
ZV_FACE_NAME(Printreport);
ZV_FACE_NAME(Exportreport);
} // namespace names

// The catalogue's three report commands on `catalogue`; false when it has no such member.
inline bool Display(QWidget *catalogue)
{
    return Forms::CallByName(catalogue, names::cmdView_Click);
}
inline bool Print(QWidget *catalogue)
{
    return Forms::CallByName(catalogue, names::Printreport);
}
inline bool Export(QWidget *catalogue)
{
    return Forms::CallByName(catalogue, names::Exportreport);
}

} // namespace frmReportsFace
