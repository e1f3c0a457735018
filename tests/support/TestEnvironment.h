#pragma once
// What every test process sets up before its application object: no display, a private runtime
// folder (tests running side by side never share sockets) and a private settings folder (a test that
// forgets to point the settings store elsewhere still never writes the real home's).
#include <QTemporaryDir>

namespace zvtest {

class TestEnvironment {
public:
    TestEnvironment();

private:
    QTemporaryDir runtimeDir_;
    QTemporaryDir configDir_;
};

} // namespace zvtest
