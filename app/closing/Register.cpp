#include "closing/Register.h"

#include "common/modForms.h"

namespace closing {

void Register() {}

} // namespace closing
