/*
 * Checks the alarm window by building it over a new portfolio database and reading its grid back
 * as text. The fixture fixes the date and opens the global PortfolioConnection; a test inserts
 * codes and trades first and builds the form afterwards, since the list is filled once, during
 * construction. The stored settings are the other shared state: they supply the look-ahead days
 * and the tick box, and take new values back. The last tests show the window and measure its lines
 * against the visible list.
 */
#include "AppEnvironment.h"
#include "common/Globals.h"
#include "common/SettingsStore.h"
#include "common/capplog.h"
#include "common/modForms.h"
#include "common/modWindows.h"
#include "controls/grid/Grid.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "runtime/Clock.h"
#include "runtime/Format.h"
#include "schema/clsNewDB.h"
#include "shell/frmAlarm.h"
#include "ui/TestBackend.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every inserted and expected date counts from this day, so the tests give the same result
// whenever they run.
const zv::Date kToday = zv::Date::FromYMD(2024, 3, 11);

class AlarmTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Fixed before a row or window exists, so that the form counts its days from the same day
        // as the test data.
        zv::Clock::SetFixed(kToday);
        DateFormat = QStringLiteral("dd/MM/yyyy");
        const QString path = env.file(QStringLiteral("Alarms.zvd"));
        auto newDB = zv::com::ComPtr<clsNewDB>::Attach(new clsNewDB());
        // A result other than 0 is a failure; the assertion then keeps the test body from running
        // without a database.
        ASSERT_EQ(newDB->CreateMDB(path), 0);
        PortfolioConnection = std::make_unique<zv::db::Connection>();
        PortfolioConnection->Open(path);
    }
    void TearDown() override
    {
        // Windows go first, and their deferred deletes are carried out at once, so that no form
        // outlives the connection closed next. The system clock comes back last, since the fixed
        // date is global.
        Forms::UnloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PortfolioConnection.reset();
        zv::Clock::UseSystem();
    }

    // Adds a code and reads its Code_ID back by the code's text, so each code must be used once
    // within a test. An empty Variant as dividendDate gives a code without a dividend.
    long code(const QString &code, const QString &company, const zv::Variant &dividendDate, bool active)
    {
        conn().Execute(QStringLiteral("INSERT INTO tblCodes (Code, Company, DividendDate, Active) VALUES (?, ?, ?, ?)"),
                       {code, company, dividendDate, active});
        zv::db::Recordset rs;
        rs.Open(QStringLiteral("SELECT Code_ID FROM tblCodes WHERE Code = ?"), conn(), {code});
        return zv::CLng(rs.Value(QStringLiteral("Code_ID")));
    }

    // Short is stored as the opposite of isLong, while isCall and isPut are independent: leaving
    // both false gives a trade that is neither, which the first test uses for its Unknown line.
    void trade(long codeId, const zv::Variant &expiry, bool open, int instrument, bool isLong, bool isCall,
               bool isPut = false)
    {
        conn().Execute(
            QStringLiteral("INSERT INTO tblBuy (Code_ID, ExpireDate, TradeOpen, Instrument_ID, Long, Short, "
                           "Call, Put, BuyDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {zv::Variant(codeId), expiry, open, instrument, isLong, !isLong, isCall, isPut, kToday.AddDays(-30)});
    }

    static zv::db::Connection &conn() { return *PortfolioConnection; }

    // Reads column 0 alone, which is enough because a row repeats its text across the columns, as
    // the first test checks.
    static QStringList lines(frmAlarm &w)
    {
        QStringList out;
        for (int r = 0; r < w.grdAlarms->Rows(); ++r)
            out << w.grdAlarms->TextMatrix(r, 0);
        return out;
    }

    // Formats with the global DateFormat that SetUp sets: date(3) is 11 March plus three days,
    // "14/03/2024".
    static QString date(int days) { return zv::FormatPicture(zv::Variant(kToday.AddDays(days)), DateFormat); }

    // Declared before ui, so it is built first and destroyed last.
    zvtest::AppEnvironment env;
    zv::ui::TestBackend ui;
};

} // namespace

// Both ends of the range count: day 0 and day 7 are listed, day -1 and day 8 are not. ACTIVE falls
// on day 2 but is left out of the dividend lines because its Active flag is set. The contracts go
// in with days 3, 0, 7 and 5 and are expected as 0, 3, 5, 7, so the order comes from the expiry
// date and not from insertion.
TEST_F(AlarmTest, ListsCodesAndOpenOptionsWithinTheDefaultSevenDays)
{
    const QString gap(10, QLatin1Char(' '));
    const QString expiring = QString(9, QLatin1Char(' ')) + "Expiring on ";
    code("TODAY", "Today Ltd", kToday, false);
    code("SEVEN", "Seven Ltd", kToday.AddDays(7), false);
    code("EIGHT", "Eight Ltd", kToday.AddDays(8), false);
    code("ACTIVE", "Active Ltd", kToday.AddDays(2), true);
    code("PAST", "Past Ltd", kToday.AddDays(-1), false);
    const long opt = code("OPT", "Options Ltd", zv::Variant(), true);
    trade(opt, kToday.AddDays(3), true, 1, true, true); // Long Call
    trade(opt, kToday, true, 1, false, false, true); // Short Put
    trade(opt, kToday.AddDays(7), true, 1, false, false, false); // no pair: Unknown
    trade(opt, kToday.AddDays(2), false, 1, true, true); // closed
    // The delete lets the insert succeed whether or not the new database already has an instrument
    // 5.
    conn().Execute(QStringLiteral("DELETE FROM tblInstruments WHERE Instrument_ID = 5"));
    conn().Execute(QStringLiteral("INSERT INTO tblInstruments (Instrument_ID, Instrument) VALUES (5, 'Future')"));
    // Neither Call nor Put is set here, yet the line reads "Long Future": for this instrument the
    // name comes from tblInstruments.
    trade(opt, kToday.AddDays(5), true, 5, true, false); // a future: its own side and instrument
    trade(opt, zv::Variant::Null(), true, 1, true, true); // no expiry
    trade(opt, kToday.AddDays(8), true, 1, true, false, true); // too far

    frmAlarm w;
    EXPECT_EQ(lines(w), QStringList({
                            "Ex-Dividend dates in the next 7 days",
                            "TODAY" + gap + "Today Ltd" + gap + date(0),
                            "SEVEN" + gap + "Seven Ltd" + gap + date(7),
                            "Contracts expiring in the next 7 days",
                            "OPT" + gap + "Short Put" + expiring + date(0),
                            "OPT" + gap + "Long Call" + expiring + date(3),
                            "OPT" + gap + "Long Future" + expiring + date(5),
                            "OPT" + gap + "Unknown" + expiring + date(7),
                        }));
    for (int r = 0; r < w.grdAlarms->Rows(); ++r) {
        EXPECT_TRUE(w.grdAlarms->MergeRow(r));
        EXPECT_EQ(w.grdAlarms->TextMatrix(r, 4), w.grdAlarms->TextMatrix(r, 0));
    }
    // Row 3 is the second heading, after the first heading and its two dividend lines.
    EXPECT_EQ(w.grdAlarms->CellFont(3, 0).pointSizeF(), 9.0);
    EXPECT_TRUE(ui.Messages().empty());
}

// A writer with two series of one code open tells them apart by each one's option code, strike and
// contracts.
TEST_F(AlarmTest, EachSeriesIsNamed)
{
    const long bhp = code("BHP", "BHP Group", zv::Variant(), true);
    const struct {
        const char *optionCode;
        double strike, qty;
    } series[] = {{"BHPXY9", 42, 5}, {"BHPXZ1", 47.5, 2}};
    // Inserted directly, because trade() has no parameters for option code, strike and quantity.
    // Both rows share code, expiry and side, so only those three values can tell the lines apart.
    for (const auto &s : series)
        conn().Execute(QStringLiteral("INSERT INTO tblBuy (Code_ID, ExpireDate, TradeOpen, Instrument_ID, Long, "
                                      "Short, Call, Put, BuyDate, OptionCode, Strike, Opening_Qty) VALUES (?, ?, "
                                      "True, 1, False, True, True, False, ?, ?, ?, ?)"),
                       {zv::Variant(bhp), kToday.AddDays(4), kToday.AddDays(-30), s.optionCode, s.strike, s.qty});
    frmAlarm w;
    const QString head = "BHP" + QString(10, ' ') + "Short Call  ";
    const QString tail = QString(9, ' ') + "Expiring on " + date(4);
    const QStringList got = lines(w);
    EXPECT_TRUE(got.contains(head + "BHPXY9  Strike $42.00  Qty 5" + tail)) << got.join('\n').toStdString();
    EXPECT_TRUE(got.contains(head + "BHPXZ1  Strike $47.50  Qty 2" + tail));
}

// With one day of look-ahead ONE is listed and TWO, on day 2, is not. The contracts section is
// empty and gets a line saying so, which makes four rows.
TEST_F(AlarmTest, LookAheadsComeFromSettingsAndAreStoredAsTypedAtUnload)
{
    Settings().SaveSetting("Settings", "ShowExdate", "1");
    Settings().SaveSetting("Settings", "ShowContracts", "30");
    code("ONE", "One Ltd", kToday.AddDays(1), false);
    code("TWO", "Two Ltd", kToday.AddDays(2), false);
    // On the heap, because the Cancel click ends in a deferred delete of the form;
    // sendPostedEvents below carries it out, and only then are the stored values read.
    auto *w = new frmAlarm();
    EXPECT_EQ(lines(*w).mid(0, 4),
              QStringList({"Ex-Dividend dates in the next 1 days",
                           "ONE" + QString(10, ' ') + "One Ltd" + QString(10, ' ') + date(1),
                           "Contracts expiring in the next 30 days", "No contracts expiring in the next 30 days"}));
    w->txtExdate->setText("14");
    w->txtContracts->setText("5");
    // The list is built once: a changed box changes nothing now.
    EXPECT_EQ(w->grdAlarms->Rows(), 4);
    QTest::mouseClick(w->cmbCancel, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(IsFormLoaded("frmAlarm"));
    EXPECT_EQ(Settings().GetSetting("Settings", "ShowExdate"), "14");
    EXPECT_EQ(Settings().GetSetting("Settings", "ShowContracts"), "5");
}

TEST_F(AlarmTest, ShowAlarmsIsWrittenOnlyByAClickOrATickedLoad)
{
    {
        // The inner block destroys this window before the setting is changed and the second window
        // is built.
        frmAlarm w;
        EXPECT_FALSE(w.chkAlarms->isChecked());
        // The default "absent" tells a value never written from a stored "0": merely opening the
        // window unticked must not create the entry.
        EXPECT_EQ(Settings().GetSetting("Settings", "ShowAlarms", "absent"), "absent");
        QTest::mouseClick(w.chkAlarms, Qt::LeftButton);
        EXPECT_EQ(Settings().GetSetting("Settings", "ShowAlarms"), "1");
        QTest::mouseClick(w.chkAlarms, Qt::LeftButton);
        EXPECT_EQ(Settings().GetSetting("Settings", "ShowAlarms"), "0");
    }
    Settings().SaveSetting("Settings", "ShowAlarms", "1");
    frmAlarm again;
    EXPECT_TRUE(again.chkAlarms->isChecked());
    EXPECT_EQ(Settings().GetSetting("Settings", "ShowAlarms"), "1");
}

// Without a connection the list stops after its first heading: the contracts heading is missing
// too, and no message box comes up.
TEST_F(AlarmTest, WithoutAPortfolioTheHeaderStaysAndNothingIsReported)
{
    PortfolioConnection.reset();
    frmAlarm w;
    EXPECT_EQ(lines(w), QStringList({"Ex-Dividend dates in the next 7 days"}));
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_FALSE(w.chkAlarms->isChecked());
}

// Each line shows whole inside the list at the window's size: the merged columns share the list's
// width, and a line wider than that goes on in a row tall enough for its wrapped lines.
static void Settle()
{
    // Handling one event can post further ones, so a single pass may leave sizes unsettled;
    // several passes run before anything is measured.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// Adds up the five column widths, then wraps each line's text to that width with the cell's own
// font and compares the result with the row. Call Settle() first, or old sizes are measured.
static void ExpectEveryLineWhole(frmAlarm &w)
{
    zv::controls::Grid &g = *w.grdAlarms;
    int across = 0;
    for (int c = 0; c < 5; ++c)
        across += g.ColWidthPx(c);
    EXPECT_LE(across, g.View()->viewport()->width());
    // The columns may fall short of the visible width by at most 5 pixels, so a list that leaves a
    // wide empty strip fails as well.
    EXPECT_GE(across, g.View()->viewport()->width() - 5);
    for (int r = 0; r < g.Rows(); ++r) {
        SCOPED_TRACE(g.TextMatrix(r, 0).toStdString());
        const QFontMetrics metrics(g.CellFont(r, 0));
        // The height of 65,536 pixels is there so that it never limits the wrapping. Wrapping
        // breaks between words only, so a single word wider than the list makes the width check
        // below fail.
        const QRect wrapped =
            metrics.boundingRect(QRect(0, 0, across - 6, 1 << 16), Qt::TextWordWrap, g.TextMatrix(r, 0));
        EXPECT_LE(wrapped.width(), across - 4);
        EXPECT_LE(wrapped.height(), g.View()->rowHeight(r) - 2);
    }
}

// Uses long data on purpose: a strike of 1234.5 must read $1,234.50, a quantity of 1500 must read
// 1,500, and thirty W's in a row form one very wide word that cannot be broken.
TEST_F(AlarmTest, EveryLineIsWholeAtTheWindowsSize)
{
    const long opt = code("BHPNEWCODE", "BHP Group", kToday.AddDays(1), false);
    conn().Execute(QStringLiteral("INSERT INTO tblBuy (Code_ID, ExpireDate, TradeOpen, Instrument_ID, Long, Short, "
                                  "Call, Put, BuyDate, OptionCode, Strike, Opening_Qty) VALUES (?, ?, True, 1, True, "
                                  "False, True, False, ?, 'BHPNEWCODEXY9', 1234.5, 1500)"),
                   {zv::Variant(opt), kToday.AddDays(3), kToday.AddDays(-30)});
    code("LONGNAME", QString(30, QLatin1Char('W')), kToday.AddDays(2), false);
    frmAlarm w;
    w.show();
    Settle();
    const QString line = "BHPNEWCODE" + QString(10, QLatin1Char(' ')) +
                         "Long Call  BHPNEWCODEXY9  Strike $1,234.50  "
                         "Qty 1,500" +
                         QString(9, QLatin1Char(' ')) + "Expiring on " + date(3);
    EXPECT_TRUE(lines(w).contains(line)) << lines(w).join('\n').toStdString();
    ExpectEveryLineWhole(w);
    // Narrowed by the user: the lines wrap to the new width.
    w.resize(450, w.height());
    Settle();
    ExpectEveryLineWhole(w);
    // A picture is saved only when the environment variable names a folder; the result of the save
    // does not affect the test.
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS");
    if (!folder.isEmpty())
        w.grab().save(folder + "/frmAlarm.png");
}

// Closed while shown, the window stores a placement that shows it while it loads, before its lines
// are there: it opens again and again with nothing shown or logged.
TEST_F(AlarmTest, OpensAgainAndAgainWithNothingLogged)
{
    // LoadForm creates windows by name, so the name needs its factory first.
    Forms::registerForm(QStringLiteral("frmAlarm"), [] { return new frmAlarm(); });
    AppLog = std::make_unique<capplog>();
    // The name is taken now and tested at the end, where the file must still not exist.
    const QString errorLog = AppLog->LogFilename();
    const long opt = code("OPT", "Options Ltd", zv::Variant(), true);
    trade(opt, kToday.AddDays(3), true, 1, true, true);
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        auto *w = qobject_cast<frmAlarm *>(Forms::LoadForm(QStringLiteral("frmAlarm")));
        ASSERT_NE(w, nullptr);
        modWindows::ShowWindow(w);
        Settle();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->grdAlarms->Rows(), 4);
        ExpectEveryLineWhole(*w);
        QTest::mouseClick(w->cmbCancel, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(IsFormLoaded("frmAlarm"));
        // The first round starts without this stored value; rounds two and three load with "True"
        // in place, which is the case this test is after.
        EXPECT_EQ(Settings().GetSetting("Window Startup\\frmAlarm", "Visible"), "True");
    }
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_TRUE(AppLog->HistoryLog().isEmpty()) << AppLog->HistoryLog().toStdString();
    EXPECT_FALSE(QFile::exists(errorLog));
    AppLog.reset();
}
