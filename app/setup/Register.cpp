/*
 * Pairs the names of the setup windows with small factories and hands them to the program's form
 * registry. The exported C function at the end is the way in: once the library is loaded, calling
 * it runs Register. No window is built while registering; one comes into being when its factory is
 * run.
 */
#include "setup/Register.h"

#include "common/faces/frmAddCodeFace.h"
#include "common/faces/frmCodeChangeFace.h"
#include "common/faces/frmCodesFace.h"
#include "common/faces/frmRulesFace.h"
#include "common/faces/frmSetupFace.h"
#include "common/faces/frmSystemsFace.h"
#include "common/faces/frmWizardFace.h"
#include "common/modForms.h"
#include "setup/frmAddAccount.h"
#include "setup/frmAddAccountFace.h"
#include "setup/frmAddBroker.h"
#include "setup/frmAddBrokerFace.h"
#include "setup/frmAddCode.h"
#include "setup/frmAddFinance.h"
#include "setup/frmAddFinanceFace.h"
#include "setup/frmCodeChange.h"
#include "setup/frmCodes.h"
#include "setup/frmRules.h"
#include "setup/frmSetup.h"
#include "setup/frmSystems.h"
#include "setup/frmViewRules.h"
#include "setup/frmWizard.h"

namespace setup {

void Register()
{
    // The lambda makes a fresh window per call and keeps no pointer to it, so ownership goes to
    // whoever runs it. The key is the face class's own constant, not a text typed here.
    Forms::registerForm(frmSetupFace::Name, [] { return new frmSetup; });
    Forms::registerForm(frmAddAccountFace::Name, [] { return new frmAddAccount; });
    Forms::registerForm(frmAddBrokerFace::Name, [] { return new frmAddBroker; });
    Forms::registerForm(frmAddFinanceFace::Name, [] { return new frmAddFinance; });
    Forms::registerForm(frmCodesFace::Name, [] { return new frmCodes; });
    Forms::registerForm(frmAddCodeFace::Name, [] { return new frmAddCode; });
    Forms::registerForm(frmCodeChangeFace::Name, [] { return new frmCodeChange; });
    Forms::registerForm(frmWizardFace::Name, [] { return new frmWizard; });
    Forms::registerForm(frmSystemsFace::Name, [] { return new frmSystems; });
    Forms::registerForm(frmRulesFace::Name, [] { return new frmRules; });
    Forms::registerForm(frmViewRulesFace::Name, [] { return new frmViewRules; });
}

} // namespace setup

// The program loads this folder's library when a window of it is first asked for, and makes its windows
// known through this.
extern "C" Q_DECL_EXPORT void zvRegisterSetupWindows()
{
    // C linkage leaves the exported name unmangled, so it can be looked up by its plain text;
    // renaming the function breaks such a lookup.
    setup::Register();
}
