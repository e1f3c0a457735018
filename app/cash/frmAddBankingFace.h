#pragma once
// The bank entry window as the cash register reaches it: by name.
#include "common/modForms.h"

#include <QString>
#include <cstdint>

namespace frmAddBankingFace {

inline const QString Name = QStringLiteral("frmAddBanking");

namespace names {
ZV_FACE_NAME(Edit);
ZV_FACE_NAME(ForAccount);
ZV_FACE_NAME(lblBank_ID);
} // namespace names

// Loads the stored entry `bankId` into the window.
inline void Edit(QWidget *window, std::int32_t bankId)
{
    Forms::CallByName(window, names::Edit, {QVariant(bankId)});
}

// A new entry for the account `accountId` (the one the register shows).
inline void ForAccount(QWidget *window, std::int32_t accountId)
{
    Forms::CallByName(window, names::ForAccount, {QVariant(accountId)});
}

} // namespace frmAddBankingFace
