/*
 * Registers a factory for the multiple price window under its name.
 */
#include "common/modForms.h"
#include "trade_entry/frmMultiple.h"

namespace trade_entry {

void RegisterTradeEntryForms()
{
    Forms::registerForm(QStringLiteral("frmMultiple"), [] { return new frmMultiple; });
}

} // namespace trade_entry
