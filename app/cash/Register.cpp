#include "cash/Register.h"

#include "cash/frmAddBanking.h"
#include "cash/frmAddBankingFace.h"
#include "cash/frmBanking.h"
#include "cash/frmDividend.h"
#include "cash/frmDividendFace.h"
#include "cash/frmFinanceCosts.h"
#include "cash/frmGlobalFinanceUpdate.h"
#include "common/faces/frmBankingFace.h"
#include "common/faces/frmFinanceCostsFace.h"
#include "common/modForms.h"

namespace cash {

void Register()
{
    Forms::registerForm(frmBankingFace::Name, [] { return new frmBanking; });
    Forms::registerForm(frmAddBankingFace::Name, [] { return new frmAddBanking; });
    Forms::registerForm(frmDividendFace::Name, [] { return new frmDividend; });
    Forms::registerForm(frmFinanceCostsFace::Name, [] { return new frmFinanceCosts; });
    Forms::registerForm(QStringLiteral("frmGlobalFinanceUpdate"), [] { return new frmGlobalFinanceUpdate; });
}

} // namespace cash

// The program loads this folder's library when a window of it is first asked for, and makes its windows
// known through this.
extern "C" Q_DECL_EXPORT void zvRegisterCashWindows()
{
    cash::Register();
}
