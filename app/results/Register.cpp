#include "results/Register.h"

#include "common/faces/frmViewTradeFace.h"
#include "common/modForms.h"
#include "results/frmViewTradeResults.h"

namespace results {

// The trade view with its builders takes the place of the bare view registered before it.
void Register()
{
    Forms::registerForm(frmViewTradeFace::Name, [] { return new frmViewTradeResults; });
}

} // namespace results

// The program loads this folder's library when a window of it is first asked for, and makes its windows
// known through this.
extern "C" Q_DECL_EXPORT void zvRegisterResultsWindows()
{
    results::Register();
}
