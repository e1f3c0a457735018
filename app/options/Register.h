#pragma once

namespace options {

// Makes this folder's windows known to the window registry.
void Register();

} // namespace options
