#pragma once

namespace maintenance {

// Makes this folder's windows known to the window registry.
void Register();

} // namespace maintenance
