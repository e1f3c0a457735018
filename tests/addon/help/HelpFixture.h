#pragma once
// A help object created by class id from the built add-on library, over a private settings store and data
// folder, with every message answered by the test back-end.
#include "TempDir.h"
#include "addon/help/HelpInterface.h"
#include "com/Com.h"
#include "registry/Registry.h"
#include "ui/Paths.h"
#include "ui/TestBackend.h"

#include <gtest/gtest.h>

class HelpFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        zv::reg::SetRoot(store.file("registry"));
        zv::ui::SetFolderPath(zv::ui::Folder::Data, store.file("data"));
        ASSERT_TRUE(zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZorvaneAddon.so"), true));
        help = zv::com::CreateObject<_clsHelp>(zv::com::CLSID_clsHelp);
        ASSERT_TRUE(help);
    }
    void TearDown() override
    {
        help->HHClose();
        help.Reset();
        zv::ui::ResetFolderPaths();
        zv::reg::SetRoot(QString());
    }
    static QString BuiltHelp() { return QStringLiteral(ZV_BIN_DIR "/Zorvane.qhc"); }

    zvtest::TempDir store;
    zv::ui::TestBackend ui;
    zv::com::ComPtr<_clsHelp> help;
};
