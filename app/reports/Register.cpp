#include "reports/Register.h"

#include "common/modForms.h"
#include "reports/frmCharts.h"
#include "reports/frmReports.h"

namespace reports {

void Register()
{
    Forms::registerForm(frmCharts::FormName(), [] { return new frmCharts; });
    Forms::registerForm(frmReports::FormName(), [] { return new frmReports; });
}

} // namespace reports
