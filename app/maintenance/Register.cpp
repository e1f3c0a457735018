#include "maintenance/Register.h"

#include "common/modForms.h"
#include "maintenance/frmNewDB.h"

namespace maintenance {

void Register()
{
    Forms::registerForm(QStringLiteral("frmNewDB"), [] { return new frmNewDB; });
}

} // namespace maintenance
