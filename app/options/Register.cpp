#include "options/Register.h"

#include "common/faces/frmWriteOptionFace.h"
#include "common/modForms.h"
#include "options/frmCalculator.h"
#include "options/frmCoveredcall.h"
#include "options/frmOptionPrice.h"

namespace options {

void Register()
{
    // The strategy window draws its payoff with the charts, which no window of the start needs: it lives in a
    // library of its own, loaded when it is first opened.
    Forms::registerForm(frmWriteOptionFace::Name,
                        Forms::FromLibrary(frmWriteOptionFace::Name, QStringLiteral("libzvwriteoptionwin.so"),
                                           "zvNewWriteOptionWindow"));
    Forms::registerForm(QStringLiteral("frmCalculator"), [] { return new frmCalculator; });
    Forms::registerForm(QStringLiteral("frmOptionPrice"), [] { return new frmOptionPrice; });
    Forms::registerForm(QStringLiteral("frmCoveredcall"), [] { return new frmCoveredcall; });
}

} // namespace options

// The program loads this folder's library when a window of it is first asked for, and makes its windows
// known through this.
extern "C" Q_DECL_EXPORT void zvRegisterOptionsWindows()
{
    options::Register();
}
