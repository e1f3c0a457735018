#include "closing/Register.h"

#include "closing/frmCloseTrade.h"
#include "common/faces/frmCloseTradeFace.h"
#include "common/modForms.h"

namespace closing {

void Register()
{
    Forms::registerForm(frmCloseTradeFace::Name, [] { return new frmCloseTrade; });
}

} // namespace closing
