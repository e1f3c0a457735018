#pragma once

namespace reports {

// Makes this folder's windows known to the window registry.
void Register();

} // namespace reports
