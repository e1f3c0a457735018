#include "trade_view/Register.h"

#include "common/faces/frmViewTradeFace.h"
#include "common/modForms.h"
#include "trade_view/frmViewTrade.h"

namespace trade_view {

void Register()
{
    Forms::registerForm(frmViewTradeFace::Name, [] { return new frmViewTrade; });
}

} // namespace trade_view

// The program loads this folder's library when a window of it is first asked for, and makes its windows
// known through this.
extern "C" Q_DECL_EXPORT void zvRegisterTradeViewWindows()
{
    trade_view::Register();
}
