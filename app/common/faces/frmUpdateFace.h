#pragma once
// The online-services window as its callers reach it (the main window's Help menu, the start-up offer and
// the error logger): by name, from folders before its own.
#include "common/modForms.h"

#include <QString>
#include <QVariant>
#include <QWidget>

namespace frmUpdateFace {

inline const QString Name = QStringLiteral("frmUpdate");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(CheckForUpdate);
ZV_FACE_NAME(fraError);
ZV_FACE_NAME(fraUpdate);
ZV_FACE_NAME(txtError);
ZV_FACE_NAME(lblVersion);
ZV_FACE_NAME(lblSubject);
} // namespace names

namespace detail {
inline void SetChild(QWidget *window, const char *name, const char *property, const QVariant &value)
{
    if (QObject *child = window ? window->findChild<QObject *>(QLatin1String(name)) : nullptr)
        child->setProperty(property, value);
}
} // namespace detail

// Runs the window's check for a newer version and sets its labels and download button.
inline void CheckForUpdate(QWidget *window)
{
    Forms::CallByName(window, names::CheckForUpdate);
}

// Shows the update frame and hides the error report.
inline void ShowUpdateMode(QWidget *window)
{
    detail::SetChild(window, names::fraError, "visible", false);
    detail::SetChild(window, names::fraUpdate, "visible", true);
}

// Fills the error report (subject, report text, version) and shows it instead of the update frame; what
// the user typed into the name and e-mail boxes stays.
inline void ShowErrorReport(QWidget *window, const QString &subject, const QString &report, const QString &version)
{
    if (!window)
        return;
    detail::SetChild(window, names::fraError, "visible", true);
    detail::SetChild(window, names::fraUpdate, "visible", false);
    Forms::SetChildText(window, names::txtError, report);
    detail::SetChild(window, "ctlTopBar", "Caption", QStringLiteral("Error Report"));
    Forms::SetChildText(window, names::lblVersion, version);
    Forms::SetChildText(window, names::lblSubject, subject);
}

} // namespace frmUpdateFace
