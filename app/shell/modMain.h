#pragma once

namespace modMain {
// Program entry: the start-up sequence; returns the process exit code.
int Main(int argc, char **argv);
}
