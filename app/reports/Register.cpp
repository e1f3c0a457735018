#include "reports/Register.h"

#include "common/modForms.h"

namespace reports {

void Register() {}

} // namespace reports
