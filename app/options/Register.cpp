#include "options/Register.h"

#include "common/modForms.h"

namespace options {

void Register() {}

} // namespace options
