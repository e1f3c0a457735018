#include "journal/Register.h"

#include "common/modForms.h"
#include "journal/frmWatchList.h"

namespace journal {

void Register()
{
    Forms::registerForm(QStringLiteral("frmWatchList"), [] { return new frmWatchList; });
}

} // namespace journal
