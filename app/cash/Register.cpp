#include "cash/Register.h"

#include "common/modForms.h"

namespace cash {

void Register() {}

} // namespace cash
