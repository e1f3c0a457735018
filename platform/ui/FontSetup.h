#pragma once
// The system's font configuration is read once, on the first text a window measures: some 6 ms of parsing
// the configuration files. A program can have it read on a thread of its own while the rest of its start
// goes on, and wait for it just before its first text.

namespace zv::ui {

// Starts reading the font configuration beside the caller. Called once, first thing, by the program.
void StartFontSetup();
// Returns once the reading started by StartFontSetup has ended; at once when none was started.
void AwaitFontSetup();

} // namespace zv::ui
