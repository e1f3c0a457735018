#include "maintenance/Register.h"

#include "common/Globals.h"
#include "common/faces/frmBackupFace.h"
#include "common/faces/frmUpdateFace.h"
#include "common/modForms.h"
#include "maintenance/OnlineServices.h"
#include "maintenance/frmBackup.h"
#include "maintenance/frmNewDB.h"
#include "maintenance/frmUpdate.h"
#include "shell/ProductPages.h"
#include "shell/modMain.h"

namespace maintenance {

void Register()
{
    Forms::registerForm(frmBackupFace::Name, [] { return new frmBackup; });
    Forms::registerForm(QStringLiteral("frmNewDB"), [] { return new frmNewDB; });
    Forms::registerForm(frmUpdateFace::Name, [] { return new frmUpdate; });
    modMain::SetUpdateCheck([] { return CheckForUpdate(ProductPages::WebSite(), App::Version()); });
}

} // namespace maintenance
