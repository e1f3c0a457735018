#pragma once

namespace trade_view {

// Makes this folder's windows known to the window registry.
void Register();

} // namespace trade_view
