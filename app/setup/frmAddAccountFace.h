#pragma once
// The account editor as the preferences open it: by name, then loaded with a row.
#include "common/modForms.h"

#include <QString>
#include <cstdint>

namespace frmAddAccountFace {

inline const QString Name = QStringLiteral("frmAddAccount");

namespace names {
ZV_FACE_NAME(EditAccount);
} // namespace names

// Fills the editor from the row with that Account_ID; an id no row has leaves it as for a new one.
inline bool EditAccount(QWidget *editor, std::int32_t id)
{
    return Forms::CallByName(editor, names::EditAccount, {id});
}

} // namespace frmAddAccountFace
