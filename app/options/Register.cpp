#include "options/Register.h"

#include "common/faces/frmWriteOptionFace.h"
#include "common/modForms.h"
#include "options/frmWriteOption.h"

namespace options {

void Register()
{
    Forms::registerForm(frmWriteOptionFace::Name, [] { return new frmWriteOption; });
}

} // namespace options
