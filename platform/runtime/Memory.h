#pragma once
// How the process asks the C library for memory.

namespace zv {

// Large blocks (a grid's rows, a query's snapshot) are mapped apart from the heap and handed back to the
// system as soon as they are freed. Called once, first thing, by a program that builds large grids.
void MapLargeBlocksApart();

} // namespace zv
