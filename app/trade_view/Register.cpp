#include "trade_view/Register.h"

#include "common/modForms.h"

namespace trade_view {

void Register() {}

} // namespace trade_view
