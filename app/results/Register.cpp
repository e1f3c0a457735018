#include "results/Register.h"

#include "common/modForms.h"

namespace results {

void Register() {}

} // namespace results
