// Every date box of the trade entry, closing, dividend and notes windows takes a typed date and refuses
// anything else where it is typed: the message names the box, which keeps its last good date and the focus.
#include "Portfolio.h"
#include "cash/Register.h"
#include "cash/frmDividendFace.h"
#include "closing/Register.h"
#include "common/Globals.h"
#include "common/faces/frmCloseTradeFace.h"
#include "common/faces/frmNotesFace.h"
#include "common/modForms.h"
#include "journal/Register.h"
#include "refdata/DefaultData.h"
#include "trade_entry/Register.h"
#include "trade_entry/frmTradeFace.h"

#include "com/Com.h"
#include "controls/datepicker/DatePicker.h"
#include "runtime/Clock.h"
#include "runtime/Format.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using zv::controls::DatePicker;

namespace {

// Registers the trade entry, closing, cash and journal forms on top of the base portfolio, so that
// a test can load a window by its form name. TearDown unloads the windows and lets their deletion
// finish before the base class takes its own part down.
class DateBoxesTest : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        // The base runs first because db() and env, used below, come from it.
        PortfolioTest::SetUp();
        zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZorvaneAddon.so"), true);
        refdata::AddDefaultData(db());
        // Day first: it makes 15/07/2024 a valid entry further down and shapes the example date in
        // the expected message.
        DateFormat = QStringLiteral("dd/MM/yyyy");
        WorkingPath = env->file(QStringLiteral("work")) + QStringLiteral("/");
        QDir().mkpath(WorkingPath);
        trade_entry::Register();
        closing::Register();
        cash::Register();
        journal::Register();
    }
    void TearDown() override
    {
        Forms::UnloadAll();
        // A plain processEvents() does not carry out a deferred delete posted at this level, so it
        // is sent explicitly; the further rounds catch deletes that a destructor or an event
        // posted in the round before.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        WorkingPath.clear();
        PortfolioTest::TearDown();
    }
};

} // namespace

TEST_F(DateBoxesTest, ATypedNonDateIsRefusedWhereItIsTypedAndTheBoxKeepsItsLastGoodDate)
{
    const struct {
        QString form;
        const char *picker, *caption;
    } boxes[] = {
        {frmTradeFace::Name, "dtBuyDate", "Open Date"},
        {frmTradeFace::Name, "dtExpire", "Expiry Date"},
        {frmCloseTradeFace::Name, "dtSellDate", "Closing Date"},
        {frmDividendFace::Name, "dtDividendDate", "Dividend Pay Date"},
        {frmNotesFace::Name, "dtDate", "Date"},
    };
    // 31/02/2026 has the shape of a date but February has no 31st, tomorrow has no such shape, and
    // 15/07/2024 must go through.
    const struct {
        const char *typed;
        bool refused;
    } texts[] = {{"31/02/2026", true}, {"tomorrow", true}, {"15/07/2024", false}};
    // One day before the accepted entry, so a kept value (14 July) and a taken one (15 July)
    // cannot be confused.
    const zv::Date lastGood = zv::Date::FromYMD(2024, 7, 14);
    for (const auto &box : boxes) {
        SCOPED_TRACE(box.picker);
        QWidget *w = Forms::LoadForm(box.form);
        ASSERT_TRUE(w);
        w->show();
        w->activateWindow();
        // A box has the focus only inside an active window, and the hasFocus() check at the end
        // leans on it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        auto *picker = w->findChild<DatePicker *>(QString::fromLatin1(box.picker));
        ASSERT_TRUE(picker);
        picker->setEnabled(true); // the expiry box waits for an instrument that expires
        auto *edit = picker->findChild<QLineEdit *>();
        ASSERT_TRUE(edit);
        for (const auto &t : texts) {
            SCOPED_TRACE(t.typed);
            picker->SetValue(lastGood);
            edit->setFocus();
            // Selected text is replaced by the typing; otherwise the characters would be inserted
            // into the date already shown.
            edit->selectAll();
            QTest::keyClicks(edit, t.typed);
            ui->Clear();
            // Queued ahead of the Return, because the refusal's message needs its answer as soon
            // as it comes up.
            ui->Reply(zv::ui::result::OK);
            QTest::keyClick(edit, Qt::Key_Return);
            QCoreApplication::processEvents();
            if (!t.refused) {
                EXPECT_EQ(picker->DateValue().DayNumber(), zv::Date::FromYMD(2024, 7, 15).DayNumber());
                EXPECT_TRUE(ui->Messages().empty()) << ui->Last().text.toStdString();
                continue;
            }
            EXPECT_EQ(picker->DateValue().DayNumber(), lastGood.DayNumber());
            EXPECT_EQ(edit->text(), picker->Text()); // the last good date shown again
            ASSERT_EQ(ui->Messages().size(), 1u);
            EXPECT_EQ(ui->Last().text,
                      QString("\"%1\" in %2 is not a date.\r\nPlease type the date as dd/mm/yyyy "
                              "(for example %3) or pick it from the calendar.")
                          .arg(t.typed, box.caption, zv::FormatPicture(zv::Variant(zv::Clock::Today()), DateFormat)));
            EXPECT_TRUE(edit->hasFocus());
        }
    }
}

// A press on Save takes the focus from a box holding a non-date: the box refuses it, and the press, whose
// release the message took, saves nothing afterwards.
TEST_F(DateBoxesTest, APressOnSaveThatRefusesTheDateSavesNothing)
{
    QWidget *w = Forms::LoadForm(frmTradeFace::Name);
    ASSERT_TRUE(w);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    auto *picker = w->findChild<DatePicker *>(QStringLiteral("dtBuyDate"));
    auto *save = w->findChild<QPushButton *>(QStringLiteral("btnSave"));
    ASSERT_TRUE(picker && save);
    auto *edit = picker->findChild<QLineEdit *>();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "31/02/2026");
    ui->Reply(zv::ui::result::OK);
    // Press and release are sent apart, so that the state between them can be checked; the answer
    // to the message is queued already.
    QTest::mousePress(save, Qt::LeftButton);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_TRUE(ui->Last().text.startsWith("\"31/02/2026\" in Open Date is not a date."));
    QCoreApplication::processEvents();
    // A button clicks on release only while it is down, so being up here is what keeps the release
    // below from saving.
    EXPECT_FALSE(save->isDown());
    QTest::mouseRelease(save, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(ui->Messages().size(), 1u) << ui->Last().text.toStdString(); // no save, no save's refusal
    EXPECT_TRUE(edit->hasFocus());
}
