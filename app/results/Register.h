#pragma once

namespace results {

// Makes this folder's windows known to the window registry.
void Register();

} // namespace results
