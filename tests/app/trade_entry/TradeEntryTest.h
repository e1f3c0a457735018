#pragma once
// A real portfolio with the default reference data, the program-wide settings the trade windows read, and the
// trade entry windows registered. Each fixture adds its own brokers and rows.
#include "Portfolio.h"
#include "common/Globals.h"
#include "common/modForms.h"
#include "refdata/DefaultData.h"
#include "trade_entry/Register.h"
#include "trade_entry/frmMultiple.h"

#include <QComboBox>
#include <QCoreApplication>

namespace zvtest {

class TradeEntryTest : public PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        refdata::AddDefaultData(db());
        ProgramState::ResetPortfolioSettings();
        TaxName = QStringLiteral("GST");
        ClearingHouseName = QStringLiteral("OCH");
        CurrencySymbol = QStringLiteral("$");
        DefaultInstrumentId = InstrumentId("Share");
        DefaultBrokerId = 1;
        trade_entry::Register();
    }
    void TearDown() override
    {
        Forms::UnloadAll();
        Drain();
        ProgramState::ResetPortfolioSettings();
        PortfolioTest::TearDown();
    }

    // Lets deferred deletions and queued events run.
    static void Drain()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    std::int32_t InstrumentId(const char *name)
    {
        return zv::CLng(scalar("SELECT Instrument_ID FROM tblInstruments WHERE Instrument = ?", {QString(name)}));
    }

    // Chooses the item as the user does: the list's click follows.
    static void Choose(QComboBox *list, const QString &text)
    {
        const int i = list->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        list->setCurrentIndex(i);
        emit list->activated(i);
    }
};

} // namespace zvtest
