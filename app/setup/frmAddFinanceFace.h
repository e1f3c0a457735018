#pragma once
// The finance editor as the preferences open it: by name, then loaded with a row.
#include "common/modForms.h"

#include <QString>
#include <cstdint>

namespace frmAddFinanceFace {

inline const QString Name = QStringLiteral("frmAddFinance");

namespace names {
ZV_FACE_NAME(EditFinance);
} // namespace names

// Fills the editor from the row with that Finance_ID; an id no row has leaves it as for a new one.
inline bool EditFinance(QWidget *editor, std::int32_t id)
{
    return Forms::CallByName(editor, names::EditFinance, {id});
}

} // namespace frmAddFinanceFace
