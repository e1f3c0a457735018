#include "trade_entry/Register.h"

#include "common/modForms.h"
#include "trade_entry/frmMultiple.h"
#include "trade_entry/frmMultipleFace.h"
#include "trade_entry/frmTrade.h"
#include "trade_entry/frmTradeComfirm.h"
#include "trade_entry/frmTradeComfirmFace.h"
#include "trade_entry/frmTradeFace.h"

namespace trade_entry {

void Register()
{
    Forms::registerForm(frmMultipleFace::Name, [] { return new frmMultiple; });
    Forms::registerForm(frmTradeFace::Name, [] { return new frmTrade; });
    Forms::registerForm(frmTradeComfirmFace::Name, [] { return new frmTradeComfirm; });
}

} // namespace trade_entry

// The program loads this folder's library when a window of it is first asked for, and makes its windows
// known through this.
extern "C" Q_DECL_EXPORT void zvRegisterTradeEntryWindows()
{
    trade_entry::Register();
}
