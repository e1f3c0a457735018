#include "trade_entry/Register.h"

#include "common/modForms.h"
#include "trade_entry/frmMultiple.h"
#include "trade_entry/frmTrade.h"
#include "trade_entry/frmTradeComfirm.h"

namespace trade_entry {

void Register()
{
    Forms::registerForm(QStringLiteral("frmMultiple"), [] { return new frmMultiple; });
    Forms::registerForm(QStringLiteral("frmTrade"), [] { return new frmTrade; });
    Forms::registerForm(QStringLiteral("frmTradeComfirm"), [] { return new frmTradeComfirm; });
}

} // namespace trade_entry
