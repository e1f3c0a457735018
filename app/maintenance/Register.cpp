#include "maintenance/Register.h"

#include "common/modForms.h"

namespace maintenance {

void Register() {}

} // namespace maintenance
