#pragma once
namespace trade_entry {
// Makes the trade entry windows known to the Forms registry by name.
void Register();
} // namespace trade_entry
