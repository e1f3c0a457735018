#pragma once

namespace journal {

// Makes this folder's windows known to the window registry.
void Register();

} // namespace journal
