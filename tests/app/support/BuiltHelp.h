#pragma once
// The program's help object over the built help file, as start-up makes it, for window tests that open
// help topics; released again at the end of the test.
#include "addon/help/HelpInterface.h"
#include "com/Com.h"
#include "common/Globals.h"

#include <gtest/gtest.h>

namespace zvtest {

inline void UseBuiltHelp()
{
    ASSERT_TRUE(zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZorvaneAddon.so"), true));
    AppHelp = zv::com::CreateObject<_clsHelp>(zv::com::CLSID_clsHelp);
    ASSERT_TRUE(AppHelp);
    AppHelp->SetCHMFile(QStringLiteral(ZV_BIN_DIR "/Zorvane.chm"));
}

inline void ReleaseHelp()
{
    if (AppHelp) {
        AppHelp->HHClose();
        AppHelp.Reset();
    }
}

} // namespace zvtest
