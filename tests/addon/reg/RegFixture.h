#pragma once
// A settings object created by class id from the built add-on library, over a private settings store.
#include "TempDir.h"
#include "addon/reg/RegInterface.h"
#include "com/Com.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

class RegFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        zv::reg::SetRoot(store.path());
        ASSERT_TRUE(zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZorvaneAddon.so"), true));
        reg = zv::com::CreateObject<_clsReg>(zv::com::CLSID_clsReg);
        ASSERT_TRUE(reg);
    }
    void TearDown() override
    {
        reg.Reset();
        zv::reg::SetRoot(QString());
    }
    zvtest::TempDir store;
    zv::com::ComPtr<_clsReg> reg;
};
