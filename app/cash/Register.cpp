#include "cash/Register.h"

#include "cash/frmAddBanking.h"
#include "cash/frmAddBankingFace.h"
#include "cash/frmBanking.h"
#include "common/faces/frmBankingFace.h"
#include "common/modForms.h"

namespace cash {

void Register()
{
    Forms::registerForm(frmBankingFace::Name, [] { return new frmBanking; });
    Forms::registerForm(frmAddBankingFace::Name, [] { return new frmAddBanking; });
}

} // namespace cash
