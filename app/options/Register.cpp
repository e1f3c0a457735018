#include "options/Register.h"

#include "common/faces/frmWriteOptionFace.h"
#include "common/modForms.h"
#include "options/frmCalculator.h"
#include "options/frmWriteOption.h"

namespace options {

void Register()
{
    Forms::registerForm(frmWriteOptionFace::Name, [] { return new frmWriteOption; });
    Forms::registerForm(QStringLiteral("frmCalculator"), [] { return new frmCalculator; });
}

} // namespace options
