#include "closing/Register.h"

#include "closing/frmCloseTrade.h"
#include "closing/frmExerciseExpire.h"
#include "closing/frmSplit.h"
#include "common/faces/frmCloseTradeFace.h"
#include "common/faces/frmExerciseExpireFace.h"
#include "common/faces/frmSplitFace.h"
#include "common/modForms.h"

namespace closing {

void Register()
{
    Forms::registerForm(frmCloseTradeFace::Name, [] { return new frmCloseTrade; });
    Forms::registerForm(frmExerciseExpireFace::Name, [] { return new frmExerciseExpire; });
    Forms::registerForm(frmSplitFace::Name, [] { return new frmSplit; });
}

} // namespace closing

// The program loads this folder's library when a window of it is first asked for, and makes its windows
// known through this.
extern "C" Q_DECL_EXPORT void zvRegisterClosingWindows()
{
    closing::Register();
}
