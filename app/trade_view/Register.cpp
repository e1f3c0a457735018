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
