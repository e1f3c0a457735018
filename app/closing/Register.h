#pragma once

namespace closing {

// Makes this folder's windows known to the window registry.
void Register();

} // namespace closing
