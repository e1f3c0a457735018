#include "reports/Register.h"

#include "common/modForms.h"
#include "reports/frmReports.h"

namespace reports {

void Register()
{
    // The charts window links the charts, which no window of the start needs: it lives in a library of its
    // own, loaded when it is first opened.
    Forms::registerForm(
        QStringLiteral("frmCharts"),
        Forms::FromLibrary(QStringLiteral("frmCharts"), QStringLiteral("libzvchartswin.so"), "zvNewChartsWindow"));
    Forms::registerForm(frmReports::FormName(), [] { return new frmReports; });
}

} // namespace reports

// The program loads this folder's library when a window of it is first asked for, and makes its windows
// known through this.
extern "C" Q_DECL_EXPORT void zvRegisterReportsWindows()
{
    reports::Register();
}
