#include "options/Register.h"

#include "common/faces/frmWriteOptionFace.h"
#include "common/modForms.h"
#include "options/frmCalculator.h"
#include "options/frmCoveredcall.h"
#include "options/frmOptionPrice.h"
#include "options/frmWriteOption.h"

namespace options {

void Register()
{
    Forms::registerForm(frmWriteOptionFace::Name, [] { return new frmWriteOption; });
    Forms::registerForm(QStringLiteral("frmCalculator"), [] { return new frmCalculator; });
    Forms::registerForm(QStringLiteral("frmOptionPrice"), [] { return new frmOptionPrice; });
    Forms::registerForm(QStringLiteral("frmCoveredcall"), [] { return new frmCoveredcall; });
}

} // namespace options
