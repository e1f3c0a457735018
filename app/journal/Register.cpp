#include "journal/Register.h"

#include "common/modForms.h"

namespace journal {

void Register() {}

} // namespace journal
