// The main of the program's window tests: as the program's start-up does, the common folder
// registers first, so messages use the program's message window and the logger can open its windows,
// and the program's application object tells an error that leaves a handler.
#include "TestEnvironment.h"
#include "common/Application.h"
#include "common/Register.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    zvtest::TestEnvironment environment;
    Application app(argc, argv);
    common::Register();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
