#include "setup/Register.h"

#include "common/faces/frmSetupFace.h"
#include "common/modForms.h"
#include "setup/frmSetup.h"

namespace setup {

void Register()
{
    Forms::registerForm(frmSetupFace::Name, [] { return new frmSetup; });
}

} // namespace setup
