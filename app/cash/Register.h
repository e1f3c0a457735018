#pragma once

namespace cash {

// Makes this folder's windows known to the window registry.
void Register();

} // namespace cash
