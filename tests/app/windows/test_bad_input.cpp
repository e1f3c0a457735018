// Bad texts in every number and date box of the main entry windows, each pressed Save after: no
// error reaches the logger, a text that holds no number (or none its column holds) stores nothing, so
// no price without a number, and no ledger text shows a grouped number as its first group.
#include "AllWindows.h"
#include "Portfolio.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/faces/frmCloseTradeFace.h"
#include "common/modForms.h"
#include "common/modLists.h"
#include "controls/datepicker/DatePicker.h"
#include "refdata/DefaultData.h"
#include "runtime/Clock.h"
#include "ui/Ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers every question as a user going ahead would: Yes where it is asked, OK to a message, No to
// writing notes; no file, folder or printer is chosen.
class GoAhead : public zv::ui::Backend {
public:
    // Collected so that a failed check can show what the window told the user; emptied before each
    // text.
    QStringList said;
    int Message(const zv::ui::MessageRequest &request) override
    {
        said << request.text;
        // Comes before the look at the buttons, so a question about notes gets No even where Yes
        // is offered.
        if (request.text.contains(QStringLiteral("notes")))
            return zv::ui::result::No;
        const int b = request.buttons;
        return b == zv::ui::buttons::YesNo || b == zv::ui::buttons::YesNoCancel ? zv::ui::result::Yes
                                                                                : zv::ui::result::OK;
    }
    // A default result stands for a dialog closed without a choice, as in the other overrides
    // here.
    zv::ui::FileResult File(const zv::ui::FileRequest &) override { return {}; }
    QString Folder(const zv::ui::FolderRequest &) override { return {}; }
    bool Print(const zv::ui::PrintRequest &) override { return false; }
    zv::ui::ColorResult Color(const zv::ui::ColorRequest &) override { return {}; }
    QString Input(const zv::ui::InputRequest &) override { return {}; }
};

const QString kDigits(5000, QLatin1Char('9'));

// The flag tells whether a save may write: where it is false, the row counts must not change.
struct BadText {
    QString text;
    bool number; // a number a column holds
};
// The empty text, "-0" and "2,000" may be stored. "1,2,3" is refused although it has only digits
// and commas, and "1e308" and the 5000 digits are refused as too large for a column, not for their
// form.
const BadText kTexts[] = {{"", true},       {"abc", false},   {"12abc", false}, {"1e", false}, {"--5", false},
                          {"1,2,3", false}, {"1e308", false}, {kDigits, false}, {"-0", true},  {"2,000", true}};

// One entry window: opened with good entries typed in, then one box spoiled.
struct EntryWindow {
    // The function is called again for each box and text, so no probe inherits what an earlier one
    // left in the window.
    const char *name;
    std::function<QWidget *()> open; // the window, its entries typed
    const char *save; // its Save button
};

class BadInput : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        // The default rows must be there before the account, system and finance numbers are looked
        // up below.
        refdata::AddDefaultData(db());
        ProgramState::ResetPortfolioSettings();
        // A fixed day keeps dates taken from the clock the same on whatever day the test runs.
        zv::Clock::SetFixed(zv::Date::FromYMD(2024, 6, 14));
        DateFormat = QStringLiteral("dd/MM/yyyy");
        CurrencySymbol = QStringLiteral("$");
        Decimals = 2;
        DefaultAccountId = zv::CLng(scalar("SELECT Account_ID FROM tblAccount WHERE Accountname = 'Default Account'"));
        DefaultSystemId = zv::CLng(scalar("SELECT System_ID FROM tblSystem ORDER BY System_ID"));
        DefaultFinanceId = zv::CLng(scalar("SELECT Finance_ID FROM tblFinance ORDER BY Finance_ID"));
        exec("INSERT INTO tblBroker (CompanyName, Fee, Percent_Fee, Taxrate, Clearing_House_Fees, Brokerage_System, "
             "Min_fee_inc_GST, percent_fee_inc_GST, Active, [Default]) VALUES ('Cheap Trades', 29.95, 0.11, 10, 0, 0, "
             "True, False, True, True)");
        DefaultBrokerId = zv::CLng(scalar("SELECT Broker_ID FROM tblBroker"));
        exec("INSERT INTO tblCodes (Code, Company) VALUES ('BHP', 'BHP Group')");
        code = zv::CLng(scalar("SELECT Code_ID FROM tblCodes"));
        zvtest::RegisterAllWindows();
        // The base fixture's backend is removed first, and only then does this one take its place.
        ui.reset(); // the questions are answered below
        backend = std::make_unique<zv::ui::ScopedBackend>(&answers);
    }
    void TearDown() override
    {
        // The windows go first, while the answers are still installed, so a question asked on
        // closing still gets one.
        Forms::UnloadAll();
        Drain();
        backend.reset();
        ProgramState::ResetPortfolioSettings();
        zv::Clock::UseSystem();
        PortfolioTest::TearDown();
    }
    static void Drain()
    {
        // processEvents alone does not carry out a deleteLater posted outside a running event
        // loop, so those events are sent by name. The repeats catch what one round's deletions and
        // handlers post in turn.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    std::int32_t OpenLot()
    {
        // 3000 at 5 makes the 15000 of the total cost. The closing window then sells 1000 of them,
        // less than the lot holds.
        exec("INSERT INTO tblBuy (Code_ID, Instrument_ID, Account_ID, System_ID, Broker_ID, BuyDate, Opening_Qty, "
             "Opening_Price, TotalCost, Long, Short, LVG, TradeOpen) VALUES (?, 2, ?, ?, ?, '2024-03-01', 3000, 5, "
             "15000, True, False, 0, True)",
             {code, DefaultAccountId, DefaultSystemId, DefaultBrokerId});
        return zv::CLng(scalar("SELECT Buy_ID FROM tblBuy ORDER BY Buy_ID DESC"));
    }
    // As a click on the entry chooses it.
    static void Choose(QComboBox *list, const QString &text)
    {
        // Setting the index in code does not emit activated, which Qt keeps for a choice made by
        // the user, so it is emitted by hand.
        list->setCurrentIndex(list->findText(text));
        emit list->activated(list->currentIndex());
    }
    // What was stored, to tell whether a save wrote anything.
    QString Stored()
    {
        // Only row counts are compared: lots, closed lots, dividends and bank entries. Saving a
        // new trade turns "0 0 0 0" into "1 0 0 0".
        return QStringLiteral("%1 %2 %3 %4")
            .arg(count("tblBuy"))
            .arg(count("tblBuy WHERE TradeOpen = False"))
            .arg(count("tblDividend"))
            .arg(count("tblBank"));
    }

    std::vector<EntryWindow> Windows()
    {
        // Each entry fills in enough for its window to save, so that a refusal can be put down to
        // the one spoiled box.
        return {
            {"frmTrade",
             [] {
                 QWidget *w = Forms::LoadForm(QStringLiteral("frmTrade"));
                 w->show();
                 Choose(w->findChild<QComboBox *>("cmbInstrument"), "Share");
                 Choose(w->findChild<QComboBox *>("cmbLongShort"), "Long");
                 w->findChild<Keybox *>("txtSecurityCode")->setText("BHP");
                 w->findChild<Keybox *>("txtPrice")->setText("5");
                 w->findChild<Keybox *>("txtQty")->setText("1000");
                 return w;
             },
             "btnSave"},
            {"frmCloseTrade",
             [this] {
                 // The lot is inserted before the window loads because ShowDetails needs its
                 // number.
                 const std::int32_t lot = OpenLot();
                 QWidget *w = Forms::LoadForm(frmCloseTradeFace::Name);
                 w->show();
                 frmCloseTradeFace::ShowDetails(w, lot);
                 w->findChild<Keybox *>("txtQtytoClose")->setText("1000");
                 w->findChild<Keybox *>("txtSellPrice")->setText("6");
                 return w;
             },
             "cmdSave"},
            {"frmDividend",
             [this] {
                 QWidget *w = Forms::LoadForm(QStringLiteral("frmDividend"));
                 w->show();
                 // A click rather than a checked state set in code, so that handlers of the click
                 // run as well.
                 w->findChild<QRadioButton *>("optDRP_1")->click();
                 SelectComboByData(code, w->findChild<QComboBox *>("cmbCode"));
                 auto *type = w->findChild<QComboBox *>("cmbType");
                 // Chosen by the data behind the entry, so the order and wording of the list do
                 // not matter.
                 type->setCurrentIndex(type->findData(2));
                 auto *status = w->findChild<QComboBox *>("cmbStatus");
                 status->setCurrentIndex(status->findData(1));
                 const std::pair<const char *, const char *> boxes[] = {{"txtQty", "1000"},
                                                                        {"txtDistributionRate", "0.5"},
                                                                        {"txtWithHolding", "20"},
                                                                        {"txtFranked", "70"},
                                                                        {"txtCompanyTaxRate", "30"}};
                 for (const auto &[name, text] : boxes)
                     w->findChild<Keybox *>(name)->setText(text);
                 // Text set in code presses no key, so the signal is sent for the handlers that
                 // wait for one.
                 emit w->findChild<Keybox *>("txtCompanyTaxRate")->KeyUp(0);
                 return w;
             },
             "cmdSave"},
            {"frmAddBanking",
             [] {
                 QWidget *w = Forms::LoadForm(QStringLiteral("frmAddBanking"));
                 w->show();
                 w->findChild<QComboBox *>("cmbType")->setCurrentIndex(1);
                 w->findChild<Keybox *>("txtAmount")->setText("250");
                 return w;
             },
             "btnSave"},
        };
    }

    // Declared before the backend, which holds a pointer to it: members are destroyed in reverse
    // order, so the pointer never outlives its object.
    GoAhead answers;
    std::unique_ptr<zv::ui::ScopedBackend> backend;
    std::int32_t code = 0;
};

// The boxes a user can type a number or a date into.
QStringList Targets(QWidget *w)
{
    QStringList out;
    // Keyboxes with negative Decimals are passed over as not numeric. Visibility and enabling are
    // judged relative to the window, so boxes on a hidden page or in a disabled group drop out.
    for (Keybox *box : w->findChildren<Keybox *>())
        if (box->Decimals() >= 0 && box->isVisibleTo(w) && box->isEnabledTo(w) && !box->isReadOnly())
            out << box->objectName();
    for (auto *picker : w->findChildren<zv::controls::DatePicker *>())
        if (picker->isVisibleTo(w) && picker->isEnabledTo(w))
            out << picker->objectName();
    return out;
}

// Plays the user's steps: type, release a key, leave the box. Checks tied to any of these get to
// run before Save is pressed.
void Spoil(QWidget *w, const QString &target, const QString &text)
{
    if (auto *box = w->findChild<Keybox *>(target)) {
        box->setText(text);
        emit box->KeyUp(0);
        emit box->LostFocus();
        return;
    }
    // Names come from Targets, so one that is not a Keybox belongs to a date picker.
    auto *picker = w->findChild<zv::controls::DatePicker *>(target);
    auto *edit = picker->findChild<QLineEdit *>();
    edit->setText(text);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
}

// A ledger text or stored figure that shows "2,000" as the 2 before its comma.
const QRegularExpression kFirstGroup(QStringLiteral("(^| |\\$)2(\\.00?)?( |$)"));

// Each window is opened once to list its boxes, then opened afresh for each pairing of box and bad
// text, spoiled, saved and checked. Three things are looked at after a save: the error log, the
// row counts and the ledger texts.
TEST_F(BadInput, NoCaseBreaksNoGroupedNumberReadsAsItsFirstGroupAndNoTextWithoutANumberIsStored)
{
    // The trade window's confirmation is modal: its Save is pressed as it opens.
    QTimer confirm;
    // The save below does not return while the confirmation is open, but the dialog's own event
    // loop still runs timers, so the button can be pressed from here. LoadedForm is read only
    // after IsFormLoaded has found the form.
    QObject::connect(&confirm, &QTimer::timeout, [] {
        if (QWidget *c = IsFormLoaded(QStringLiteral("frmTradeComfirm")) ? LoadedForm.data() : nullptr)
            if (c->isVisible())
                if (auto *save = c->findChild<QAbstractButton *>("btnSave"))
                    save->click();
    });
    confirm.start(0);
    for (const EntryWindow &entry : Windows()) {
        QWidget *first = entry.open();
        ASSERT_TRUE(first) << entry.name;
        // Names are kept and not pointers, as the widgets are destroyed with this first window.
        const QStringList targets = Targets(first);
        Forms::UnloadAll();
        Drain();
        EXPECT_FALSE(targets.isEmpty()) << entry.name;
        int saves = 0; // the window's entries do save: the probe refuses no text for want of them
        for (const QString &target : targets)
            for (const BadText &bad : kTexts) {
                // Cut to 12 characters so that the 5000 digits do not fill the failure text.
                SCOPED_TRACE(QStringLiteral("%1.%2 \"%3\"").arg(entry.name, target, bad.text.left(12)).toStdString());
                // Emptied before the window opens, because opening the closing window inserts the
                // lot it needs.
                exec("DELETE FROM tblBuy");
                exec("DELETE FROM tblLog");
                exec("DELETE FROM tblDividend");
                exec("DELETE FROM tblBank");
                answers.said.clear();
                QWidget *w = entry.open();
                ASSERT_TRUE(w);
                // Taken after the window has opened, so that lot is part of the starting count and
                // is not mistaken for a save.
                const QString before = Stored();
                Spoil(w, target, bad.text);
                if (auto *save = w->findChild<QAbstractButton *>(QString::fromLatin1(entry.save)))
                    save->click();
                Drain();
                EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
                // The names of date boxes start with "dt". For them the number flag says nothing,
                // so a save with a bad date is not checked against the row counts.
                const bool isDate = target.startsWith(QLatin1String("dt"));
                if (!bad.number && !isDate) {
                    EXPECT_EQ(Stored(), before) << answers.said.join(" | ").toStdString();
                }
                // The comparison adds 1 for a probe that changed the counts and 0 otherwise.
                saves += Stored() != before;
                zv::db::Recordset rs;
                rs.Open("SELECT Description FROM tblLog", db(), zv::db::adOpenForwardOnly, zv::db::adLockReadOnly,
                        zv::db::adCmdText);
                // "2,000" read as its first group would give a text such as "$2.00 " or " 2 ",
                // which the pattern matches. "$2,000.00" does not match, as a comma follows the 2.
                // None of the entries typed on opening is a plain 2, which would match by itself.
                for (; !rs.Eof(); rs.MoveNext())
                    EXPECT_FALSE(kFirstGroup.match(zv::CStr(rs.Value("Description"))).hasMatch())
                        << zv::CStr(rs.Value("Description")).toStdString();
                Forms::UnloadAll();
                Drain();
            }
        // If nothing was ever saved, the unchanged counts above would prove nothing.
        EXPECT_GT(saves, 0) << entry.name;
        std::printf("%s: %d boxes, %d of their texts saved\n", entry.name, int(targets.size()), saves);
    }
}

} // namespace
