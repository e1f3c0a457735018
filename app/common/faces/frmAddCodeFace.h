#pragma once
// The security code editor as the code list and the trade windows open it: by name, loaded with a
// row, or prefilled for a code the portfolio does not know.
#include "common/modForms.h"

#include <QString>
#include <cstdint>

namespace frmAddCodeFace {

inline const QString Name = QStringLiteral("frmAddCode");

// The member and the boxes callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(EditCode);
ZV_FACE_NAME(HoldsNewCode);
ZV_FACE_NAME(StartAfresh);
ZV_FACE_NAME(txtCode); // a QLineEdit
ZV_FACE_NAME(txtCompanyName);
ZV_FACE_NAME(cmbExchange); // a QComboBox
ZV_FACE_NAME(cmbUpdateVia); // a QComboBox
} // namespace names

// Fills the editor from the code with that Code_ID; the next save rewrites that row.
inline bool EditCode(QWidget *editor, std::int32_t id)
{
    return Forms::CallByName(editor, names::EditCode, {id});
}

// Whether the editor holds `code` as a new code not stored yet; false when the window cannot tell.
inline bool HoldsNewCode(QWidget *editor, const QString &code)
{
    const auto holds = Forms::CallByNameResult(editor, names::HoldsNewCode, {code});
    return holds && holds->toBool();
}

// Empties the editor and forgets the code it showed: its next save adds a new code.
inline void StartAfresh(QWidget *editor)
{
    Forms::CallByName(editor, names::StartAfresh);
}

} // namespace frmAddCodeFace
