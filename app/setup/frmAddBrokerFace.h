#pragma once
// The broker editor as the preferences open it: by name, then loaded with a row.
#include "common/modForms.h"

#include <QString>
#include <cstdint>

namespace frmAddBrokerFace {

inline const QString Name = QStringLiteral("frmAddBroker");

namespace names {
ZV_FACE_NAME(EditBroker);
} // namespace names

// Fills the editor from the row with that Broker_ID; an id no row has leaves it as for a new one.
inline bool EditBroker(QWidget *editor, std::int32_t id)
{
    return Forms::CallByName(editor, names::EditBroker, {id});
}

} // namespace frmAddBrokerFace
