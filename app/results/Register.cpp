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
