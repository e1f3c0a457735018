#include "setup/Register.h"

#include "common/modForms.h"

namespace setup {

void Register() {}

} // namespace setup
