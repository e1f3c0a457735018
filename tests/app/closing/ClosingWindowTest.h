#pragma once
// The closing portfolio for window tests: this folder's windows registered, every window unloaded after.
#include "ClosingTest.h"
#include "closing/Register.h"
#include "common/modForms.h"

#include <QCoreApplication>

namespace zvtest {

class ClosingWindowTest : public ClosingTest {
protected:
    void SetUp() override
    {
        ClosingTest::SetUp();
        closing::Register();
    }
    void TearDown() override
    {
        Forms::UnloadAll();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        ClosingTest::TearDown();
    }
};

} // namespace zvtest
