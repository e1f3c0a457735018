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
