#pragma once
// The preferences window as the menus and the setup wizard open it: by name, at a page.
#include "common/modForms.h"

#include <QString>

namespace frmSetupFace {

inline const QString Name = QStringLiteral("frmSetup");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(ShowAtEntry);
ZV_FACE_NAME(ShowBrokers);
ZV_FACE_NAME(ShowPersonalDetails);
ZV_FACE_NAME(AddAccounts);
ZV_FACE_NAME(AddBrokers);
ZV_FACE_NAME(AddFinance);
} // namespace names

// The open preferences, or a new one; a missing window is logged under the caller's module and routine.
inline QWidget *Load(const QString &module, const QString &routine)
{
    return Forms::LoadFormFor(Name, module, routine);
}

// Shows the window in front at page list entry `entry` (0 to 11).
inline bool ShowAtEntry(QWidget *setup, int entry)
{
    return Forms::CallByName(setup, names::ShowAtEntry, {entry});
}

// Shows the window in front at the Brokers page with its list refilled.
inline bool ShowBrokers(QWidget *setup)
{
    return Forms::CallByName(setup, names::ShowBrokers);
}

// Shows the window in front at Personal Details with no page chosen in the list.
inline bool ShowPersonalDetails(QWidget *setup)
{
    return Forms::CallByName(setup, names::ShowPersonalDetails);
}

// Refills one of the reference lists (names::AddAccounts, AddBrokers, AddFinance) after an editor's
// save; preferences closed meanwhile are loaded again, hidden, to take it.
inline bool Refill(const char *fill)
{
    QWidget *setup = Forms::LoadForm(Name);
    return setup && Forms::CallByName(setup, fill);
}

} // namespace frmSetupFace
