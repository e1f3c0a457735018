#pragma once

namespace setup {

// Makes this folder's windows known to the window registry.
void Register();

} // namespace setup
