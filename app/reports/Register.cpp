#include "reports/Register.h"

#include "common/modForms.h"
#include "reports/frmCharts.h"

namespace reports {

void Register()
{
    Forms::registerForm(frmCharts::FormName(), [] { return new frmCharts; });
}

} // namespace reports
