#include "maintenance/Register.h"

#include "common/faces/frmBackupFace.h"
#include "common/modForms.h"
#include "maintenance/frmBackup.h"
#include "maintenance/frmNewDB.h"

namespace maintenance {

void Register()
{
    Forms::registerForm(frmBackupFace::Name, [] { return new frmBackup; });
    Forms::registerForm(QStringLiteral("frmNewDB"), [] { return new frmNewDB; });
}

} // namespace maintenance
