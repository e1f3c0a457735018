// The watch list window offscreen on a real portfolio: its grid, the picker, the layout file and saving.
#include "GridTestSupport.h"
#include "Portfolio.h"
#include "common/Globals.h"
#include "common/PrintReport.h"
#include "common/Twips.h"
#include "common/modForms.h"
#include "journal/Register.h"
#include "journal/WatchStore.h"
#include "journal/frmWatchList.h"
#include "refdata/DefaultData.h"

#include "controls/datepicker/DatePicker.h"
#include "controls/grid/Grid.h"
#include "db/Recordset.h"
#include "report/Report.h"
#include "runtime/Clock.h"
#include "runtime/Regional.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace zv::controls;
using gridtest::ClickCell;

namespace {

// Fixture for the tests below: a real portfolio with default data, plus the window registered
// under its form name. The window reads its lines from the tables as it opens, so the tests call
// AddEntry before Open.
class WatchListWindow : public zvtest::PortfolioTest {
protected:
    // The base set-up comes first because db() and env are used straight after it. DateFormat and
    // WorkingPath are globals the window reads, so they are set before any Open. The path ends in
    // a slash because callers append folder names to it directly, as in WorkingPath + "Layouts".
    void SetUp() override
    {
        PortfolioTest::SetUp();
        refdata::AddDefaultData(db());
        DateFormat = QStringLiteral("dd/MM/yyyy");
        WorkingPath = env->file(QStringLiteral("work")) + QStringLiteral("/");
        QDir().mkpath(WorkingPath);
        journal::Register();
    }
    // Runs in the reverse order of SetUp: windows are unloaded and their pending deletions carried
    // out while the portfolio still exists, then the form name is released, and the base goes
    // last.
    void TearDown() override
    {
        Forms::UnloadAll();
        Drain();
        Forms::unregisterForm(QStringLiteral("frmWatchList"));
        WorkingPath.clear();
        PortfolioTest::TearDown();
    }
    // processEvents alone does not carry out deleteLater requests made at this event level, so the
    // DeferredDelete events are sent explicitly. Several rounds run because handling one event may
    // post another.
    static void Drain()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    // The cast relies on SetUp having registered this form name. Processing events after show lets
    // pending layout and paint work finish before a test measures widths or clicks cells.
    frmWatchList *Open()
    {
        auto *w = static_cast<frmWatchList *>(Forms::LoadForm(QStringLiteral("frmWatchList")));
        w->show();
        QCoreApplication::processEvents();
        return w;
    }
    // Closes the window by close(), not by its button: this writes the layout file but leaves
    // edited lines unstored. The pointer must not be used afterwards, since Drain carries out any
    // pending deletion.
    void Close(frmWatchList *w)
    {
        w->close();
        Drain();
    }
    // Creates the code first, then a watch line that finds it by subquery, so call it once per
    // code or the subquery matches more than one row. The code doubles as the company name, which
    // is why the report test expects "BHP" twice in a row.
    void AddEntry(const char *code, const char *reason, const zv::Variant &date, const zv::Variant &instrument)
    {
        exec("INSERT INTO tblCodes (Code, Company, contract_size, Active) VALUES (?, ?, 0, True)",
             {QString(code), QString(code)});
        exec("INSERT INTO tblWatch (Code_ID, Reason, WatchDate, Instrument_ID) VALUES "
             "((SELECT Code_ID FROM tblCodes WHERE Code = ?), ?, ?, ?)",
             {QString(code), QString(reason), date, instrument});
    }
    // First() promises no particular order; the tests need only some instrument that exists, not a
    // specific one.
    zv::Variant FirstInstrument() { return scalar("SELECT First(Instrument_ID) FROM tblInstruments"); }
};

} // namespace

TEST_F(WatchListWindow, AnEmptyListOpensWithTheHeaderAndOnePictureRowInTheBuiltInSetup)
{
    auto *w = Open();
    Grid &g = *w->grdWatch;
    // With no entries the grid holds the header plus one blank row, and that blank row carries the
    // picture for adding another.
    ASSERT_EQ(g.Rows(), 2);
    ASSERT_EQ(g.Cols(), 7);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.FixedCols(), 0);
    EXPECT_FALSE(g.CellPicture(1, 1).isNull());
    EXPECT_EQ(g.RowHeight(0), 500);
    // Shares of the grid's width as the window opened, or the header's width where the share cuts it.
    const double gridWidth = g.width() * Twips::PerPixel;
    const struct {
        int col;
        const char *header;
        double share;
    } cols[] = {{0, "", 0},        {1, "", 0.04},       {2, "", 0.04},    {3, "Security Code", 0.10},
                {4, "Date", 0.10}, {5, "Reason", 0.50}, {6, "Type", 0.08}};
    // Worked example at 15 twips to the pixel: a grid 800 pixels wide is 12000 twips, so the 0.10
    // share is 1200. A header text 100 pixels wide needs (100 + 8) * 15 = 1620, which is more, so
    // 1620 is expected.
    for (const auto &c : cols) {
        EXPECT_EQ(g.TextMatrix(0, c.col), c.header) << c.col;
        const int share = int(std::lround(c.share * gridWidth));
        const int header =
            (QFontMetrics(g.CellFont(0, c.col)).horizontalAdvance(QLatin1String(c.header)) + 8) * Twips::PerPixel;
        // The test for an empty header matters: its text width is 0, but the 8 pixels of padding
        // would still beat a share of 0, and column 0 has to stay at width zero.
        EXPECT_EQ(g.ColWidth(c.col), *c.header && header > share ? header : share) << c.col;
        EXPECT_EQ(g.CellFont(0, c.col).pointSizeF(), 9.0) << c.col;
    }
    EXPECT_EQ(g.ColAlignment(5), alignLeftCenter);
    EXPECT_EQ(g.ColAlignment(6), alignCenterCenter);
    EXPECT_EQ(g.ColDataType(2), dtBoolean);
    EXPECT_EQ(w->property("Tag").toString(), "WatchList");
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
}

TEST_F(WatchListWindow, ThePictureAddsARowAndAMarkStrikesTheRowThrough)
{
    // One entry has a date and the other a Null date, which must show as an empty cell.
    AddEntry("BHP", "breakout", zv::Date::FromYMD(2024, 3, 15), FirstInstrument());
    AddEntry("CBA", "dividend", zv::Variant::Null(), FirstInstrument());
    auto *w = Open();
    Grid &g = *w->grdWatch;
    // Two entries and the header make three rows: when there are entries no blank row is added,
    // and the picture sits on the last entry instead.
    ASSERT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.TextMatrix(1, 3), "BHP");
    EXPECT_EQ(g.TextMatrix(1, 4), "15/03/2024");
    EXPECT_EQ(g.TextMatrix(2, 4), "");
    EXPECT_TRUE(g.CellPicture(1, 1).isNull());
    ASSERT_FALSE(g.CellPicture(2, 1).isNull());

    // Clicking the picture appends a row, moves the picture down to it and puts the current cell
    // in its code column, ready for typing.
    ClickCell(g, 2, 1);
    ASSERT_EQ(g.Rows(), 4);
    EXPECT_TRUE(g.CellPicture(2, 1).isNull());
    EXPECT_FALSE(g.CellPicture(3, 1).isNull());
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(g.Col(), 3);

    ClickCell(g, 1, 2);
    ASSERT_TRUE(g.IsChecked(1, 2));
    // Row 2 serves as the control: the mark in row 1 must strike through columns 3 to 6 of its own
    // row only.
    for (int c = 3; c <= 6; ++c) {
        EXPECT_TRUE(g.CellFont(1, c).strikeOut()) << c;
        EXPECT_EQ(g.CellForeColor(1, c), 0x808080L) << c;
        EXPECT_FALSE(g.CellFont(2, c).strikeOut()) << c;
    }
    // A second click, not a double click.
    g.Select(2, 3);
    // The last argument is a delay in milliseconds waited before the press. Going 50 past the
    // double-click interval makes Qt deliver a separate click, which clears the mark.
    QTest::mouseClick(g.View()->viewport(), Qt::LeftButton, Qt::NoModifier, gridtest::CellCentre(g, 1, 2),
                      QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    QCoreApplication::processEvents();
    EXPECT_FALSE(g.IsChecked(1, 2));
    EXPECT_FALSE(g.CellFont(1, 3).strikeOut());
    EXPECT_EQ(g.CellForeColor(1, 3), 0L);
}

TEST_F(WatchListWindow, ThePickerWritesItsDateAndEscapePutsBackTheCellsValue)
{
    AddEntry("BHP", "breakout", zv::Date::FromYMD(2024, 3, 15), FirstInstrument());
    auto *w = Open();
    Grid &g = *w->grdWatch;
    g.SetRows(3); // a new row with an empty date below the entry
    const struct {
        int row;
        const char *before; // what Escape puts back
    } cases[] = {{1, "15/03/2024"}, {2, ""}}; // an empty cell stays empty, not today
    for (const auto &c : cases) {
        g.Select(c.row, 4);
        // Editing a date cell from code brings up the picker over it instead of the grid's own
        // text editor, hence IsEditing stays false.
        g.EditCell();
        ASSERT_TRUE(w->dtPick->isVisible()) << c.row;
        EXPECT_FALSE(g.IsEditing());
        w->dtPick->SetValue(zv::Date::FromYMD(2025, 1, 2));
        // The signals are emitted by hand, so no calendar has to be open. CloseUp already writes
        // the date into the cell; Escape (key code 27) must therefore restore the earlier text,
        // not merely hide the picker.
        emit w->dtPick->CloseUp();
        EXPECT_EQ(g.TextMatrix(c.row, 4), "02/01/2025") << c.row;
        int escape = 27;
        emit w->dtPick->KeyDown(escape, 0);
        EXPECT_FALSE(w->dtPick->isVisible());
        EXPECT_EQ(g.TextMatrix(c.row, 4), c.before) << c.row;
    }

    // The cell's value is stored, never its shown text.
    g.Select(2, 4);
    g.EditCell();
    w->dtPick->SetValue(zv::Date::FromYMD(2023, 11, 30));
    emit w->dtPick->Click();
    int enter = 13;
    emit w->dtPick->KeyDown(enter, 0);
    // The new row needs a code before it can be saved; the query below finds the line through that
    // code.
    g.SetTextMatrix(2, 3, "nab");
    ASSERT_TRUE(w->SaveWatch());
    EXPECT_EQ(zv::CDate(scalar("SELECT tblWatch.WatchDate FROM tblWatch INNER JOIN tblCodes ON tblWatch.Code_ID = "
                               "tblCodes.Code_ID WHERE Code = 'NAB'"))
                  .DayNumber(),
              zv::Date::FromYMD(2023, 11, 30).DayNumber());
    // Column 0 has zero width, so the user does not see it, but it must be filled once the row has
    // been stored.
    EXPECT_FALSE(g.TextMatrix(2, 0).isEmpty());
}

// What a trader does in a Date cell, with the keys and the mouse, and what the cell then holds.
TEST_F(WatchListWindow, DateCellsTypedPickedAndEscaped)
{
    AddEntry("BHP", "breakout", zv::Date::FromYMD(2024, 3, 15), FirstInstrument());
    auto *w = Open();
    // Keyboard focus works only in an active window, so the test waits for activation before it
    // sends keys.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // A QPointer turns null when its window is deleted, so the check after each case can detect a
    // closed window without touching a dead pointer.
    const QPointer<QWidget> alive(w);
    Grid &g = *w->grdWatch;
    g.SetRows(3); // a new row with an empty date below the entry
    enum Action { Type, TypeAndEscape, DoubleClickAndPick, EscapeTheCalendar, EscapeThePicker };
    // The cases share one window, so their order counts. Row 1 must keep 15/03/2024 through the
    // refused and escaped entries until "20/05/2024" is accepted, and row 2 must stay empty until
    // the final pick.
    const struct {
        int row;
        Action action;
        const char *typed; // the keys, for Type and TypeAndEscape
        const char *after;
        bool refused; // told that the text is no date
    } cases[] = {
        {1, Type, "31/02/2026", "15/03/2024", true},
        {1, Type, "tomorrow", "15/03/2024", true},
        {1, TypeAndEscape, "20/05/2024", "15/03/2024", false},
        {2, EscapeTheCalendar, nullptr, "", false},
        {2, EscapeThePicker, nullptr, "", false},
        {1, Type, "20/05/2024", "20/05/2024", false},
        {2, DoubleClickAndPick, nullptr, "25/03/2025", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " " + std::to_string(c.action) + " " + (c.typed ? c.typed : ""));
        g.Select(c.row, 4);
        g.View()->setFocus();
        // Messages are cleared for each case so that the count below belongs to it alone. The OK
        // answer is queued beforehand because a refused date brings up a message while the keys
        // are being handled.
        ui->Clear();
        ui->Reply(zv::ui::result::OK);
        const QString before = g.TextMatrix(c.row, 4);
        if (c.action == Type || c.action == TypeAndEscape) {
            const QString typed = QString::fromLatin1(c.typed);
            // The first key goes to the grid, which opens its editor with it; the rest go to the
            // editor. For "20/05/2024" that is "2", then "0/05/2024", and the full text is checked
            // to show that the opening key was not lost.
            QTest::keyClicks(g.View(), typed.left(1));
            ASSERT_TRUE(g.IsEditing());
            EXPECT_FALSE(w->dtPick->isVisible()); // the keys go into the cell, not into a calendar
            QLineEdit *editor = nullptr;
            // The viewport may hold more than one editor of this name, so the one that is not
            // hidden is the one in use.
            for (auto *e : g.View()->viewport()->findChildren<QLineEdit *>("gridEditor"))
                if (!e->isHidden())
                    editor = e;
            ASSERT_TRUE(editor);
            QTest::keyClicks(editor, typed.mid(1));
            EXPECT_EQ(editor->text(), typed);
            QTest::keyClick(editor, c.action == Type ? Qt::Key_Return : Qt::Key_Escape);
        } else {
            // A click on the chosen cell shows the picker; the calendar opens on a double click or its button.
            const QPoint cell =
                g.mapTo(w, QPoint((g.CellLeft() + g.CellWidth() / 2) / 15, (g.CellTop() + g.CellHeight() / 2) / 15));
            // The click goes to the window, not to a chosen widget, so Qt finds what lies under
            // the point: the grid now, the picker at the later double click. The cell's place is
            // in twips, so a left edge of 6000 and a width of 1200 give x = (6000 + 600) / 15 =
            // 440 pixels in the grid.
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, cell);
            QCoreApplication::processEvents();
            ASSERT_TRUE(w->dtPick->isVisible());
            EXPECT_FALSE(w->dtPick->IsDroppedDown());
            if (c.action == EscapeThePicker) {
                QTest::keyClick(w->dtPick->findChild<QLineEdit *>(), Qt::Key_Escape);
            } else {
                QTest::mouseDClick(w->windowHandle(), Qt::LeftButton, {}, cell);
                QCoreApplication::processEvents();
                ASSERT_TRUE(w->dtPick->IsDroppedDown());
                EXPECT_EQ(g.TextMatrix(c.row, 4), before); // nothing written before a pick
                if (c.action == DoubleClickAndPick)
                    emit w->dtPick->Calendar()->clicked(QDate(2025, 3, 25));
                else
                    QTest::keyClick(w->dtPick->Calendar(), Qt::Key_Escape);
                EXPECT_FALSE(w->dtPick->IsDroppedDown());
            }
        }
        // Lets work queued by the last key or click finish, so a window that was going to close
        // has done so before the checks.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(alive && alive->isVisible()) << "Escape there is the cell's, not the window's Save and Close";
        EXPECT_FALSE(g.IsEditing());
        EXPECT_FALSE(w->dtPick->isVisible());
        EXPECT_EQ(g.TextMatrix(c.row, 4), c.after);
        if (c.refused) {
            ASSERT_EQ(ui->Messages().size(), 1u);
            EXPECT_TRUE(ui->Last().text.startsWith(
                QString("\"%1\" in Date of row %2 is not a date.\r\nPlease type").arg(c.typed).arg(c.row)))
                << ui->Last().text.toStdString();
        } else {
            EXPECT_TRUE(ui->Messages().empty()) << ui->Last().text.toStdString();
        }
    }
    // The typed date is the one stored.
    ASSERT_TRUE(w->SaveWatch());
    // The query has no condition: row 2 holds a date but was never given a code, and the value
    // expected is the one typed in row 1.
    EXPECT_EQ(zv::CDate(scalar("SELECT WatchDate FROM tblWatch")).DayNumber(),
              zv::Date::FromYMD(2024, 5, 20).DayNumber());
}

// Tab from a typed code into the date cell leaves the date ready to type, as a click on it does: the
// picker without its calendar, taking the keys.
TEST_F(WatchListWindow, TabFromTheCodeIntoTheDateTakesTyping)
{
    AddEntry("BHP", "breakout", zv::Date::FromYMD(2024, 3, 15), FirstInstrument());
    auto *w = Open();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    Grid &g = *w->grdWatch;
    g.Select(1, 3);
    g.View()->setFocus();
    // Typed in lower case on purpose: the cell must read "RIO" once the editor is left.
    QTest::keyClicks(g.View(), "r");
    ASSERT_TRUE(g.IsEditing());
    QLineEdit *code = nullptr;
    for (auto *e : g.View()->viewport()->findChildren<QLineEdit *>("gridEditor"))
        if (!e->isHidden())
            code = e;
    ASSERT_TRUE(code);
    QTest::keyClicks(code, "io");
    // Tab does two things here: it commits the code and moves the current cell on to the date
    // column, where the picker appears.
    QTest::keyClick(code, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(g.TextMatrix(1, 3), "RIO");
    EXPECT_EQ(g.Col(), 4);
    ASSERT_TRUE(w->dtPick->isVisible());
    EXPECT_FALSE(w->dtPick->IsDroppedDown());
    // This is the picker's own text field, not a grid editor, so it is looked up under dtPick.
    auto *date = w->dtPick->findChild<QLineEdit *>();
    ASSERT_TRUE(date);
    QTest::keyClicks(date, "20/05/2024"); // in place of the date it showed
    QTest::keyClick(date, Qt::Key_Return);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(w->dtPick->IsDroppedDown());
    EXPECT_EQ(g.TextMatrix(1, 4), "20/05/2024");
}

// The dates read as every other window shows them: the portfolio's format, month names in the user's
// language, and a date typed with numbers alone read in the order the format shows.
TEST_F(WatchListWindow, DatesShowAndAreTypedInThePortfoliosFormat)
{
    const struct {
        const char *locale, *format;
        const char *shown; // 15 March 2024
        const char *typed, *read; // the keys, and the cell after them
    } cases[] = {
        {"C", "MM/dd/yyyy", "03/15/2024", "5/3/2024", "05/03/2024"}, // month first: 3 May
        {"C", "dd.MM.yyyy", "15.03.2024", "5/3/2024", "05.03.2024"}, // day first: 5 March
        {"de_DE", "dd MMM yyyy", "15 März 2024", "5 Mai 2024", "05 Mai 2024"},
        {"fr_FR", "dd MMMM yyyy", "15 mars 2024", "5 juin 2024", "05 juin 2024"},
    };
    AddEntry("BHP", "breakout", zv::Date::FromYMD(2024, 3, 15), FirstInstrument());
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.format);
        // The regional settings and DateFormat are both set before Open, because the window
        // already shows its stored dates in them when it opens.
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QString::fromLatin1(c.locale)));
        DateFormat = QString::fromLatin1(c.format);
        ui->Clear();
        auto *w = Open();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        Grid &g = *w->grdWatch;
        EXPECT_EQ(g.TextMatrix(1, 4), QString::fromUtf8(c.shown));
        g.Select(1, 4);
        g.View()->setFocus();
        const QString typed = QString::fromUtf8(c.typed);
        QTest::keyClicks(g.View(), typed.left(1));
        QLineEdit *editor = nullptr;
        for (auto *e : g.View()->viewport()->findChildren<QLineEdit *>("gridEditor"))
            if (!e->isHidden())
                editor = e;
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, typed.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(g.TextMatrix(1, 4), QString::fromUtf8(c.read));
        EXPECT_TRUE(ui->Messages().empty());
        // The typed date is dropped here, since close() stores no lines. That is why each pass can
        // expect 15 March 2024 again from the same entry.
        Close(w);
    }
    // These settings are global and outlast the fixture, so the defaults are put back for later
    // tests.
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}

TEST_F(WatchListWindow, TheLayoutFileKeepsWidthsAndOffersInstrumentsMadeActiveLater)
{
    auto *w = Open();
    // Closing the window writes this width to the layout file; the other columns keep the widths
    // they had.
    w->grdWatch->SetColWidth(5, 3000);
    Close(w);
    ASSERT_TRUE(QFile::exists(frmWatchList::LayoutPath()));

    // Added after the layout was written, so the type list offers this instrument only if it is
    // filled from the table on opening and not taken from the file.
    exec("INSERT INTO tblInstruments (Instrument, Multipler, Active, [Default], CallPut) VALUES "
         "('Watch Bond', False, True, False, False)");
    AddEntry("BHP", "breakout", zv::Date::FromYMD(2024, 3, 15), FirstInstrument());
    w = Open();
    Grid &g = *w->grdWatch;
    EXPECT_EQ(g.ColWidth(5), 3000);
    EXPECT_EQ(g.ColWidth(6), int(std::lround(0.08 * g.width() * Twips::PerPixel)));
    EXPECT_TRUE(g.ColComboList(6).contains("Watch Bond"));
    // The layout was saved while the grid showed one blank row. The reopened grid must show the
    // entry in row 1, with no blank row left over from the file.
    ASSERT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.TextMatrix(1, 3), "BHP");
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
}

TEST_F(WatchListWindow, AnUnreadableLayoutFileIsLoggedAndTheBuiltInSetupRuns)
{
    AddEntry("BHP", "breakout", zv::Date::FromYMD(2024, 3, 15), FirstInstrument());
    // Opening a file for writing does not create its folder, and no window has closed yet in this
    // test to have made it.
    QDir().mkpath(WorkingPath + "Layouts");
    // Two kinds of damage: bytes in the wrong format, and a file that exists but has no content.
    const QByteArray damaged[] = {QByteArray("not a grid file at all"), QByteArray()};
    for (const QByteArray &bytes : damaged) {
        QFile f(frmWatchList::LayoutPath());
        // On the second pass this replaces the file written by the Close of the first pass.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        auto *w = Open();
        Grid &g = *w->grdWatch;
        EXPECT_EQ(g.Cols(), 7);
        EXPECT_EQ(g.ColWidth(5), int(std::lround(0.5 * g.width() * Twips::PerPixel)));
        ASSERT_EQ(g.Rows(), 2);
        EXPECT_EQ(g.TextMatrix(1, 3), "BHP");
        Close(w);
    }
    // At least one error is required over both files together; the exact number is kept only for
    // comparison after the next opening.
    const int logged = int(zvtest::LoggedErrors().size());
    EXPECT_GE(logged, 1);
    // The close wrote a good file: the next opening logs nothing.
    auto *w = Open();
    EXPECT_EQ(w->grdWatch->ColWidth(5), int(std::lround(0.5 * w->grdWatch->width() * Twips::PerPixel)));
    EXPECT_EQ(int(zvtest::LoggedErrors().size()), logged);
}

TEST_F(WatchListWindow, SaveAndCloseStoresAndAFailedSaveKeepsTheWindowOpen)
{
    auto *w = Open();
    Grid &g = *w->grdWatch;
    g.SetTextMatrix(1, 3, "bhp");
    // A tab and a line break inside the text must survive both ways: into the table and back into
    // a single cell on reopening.
    g.SetTextMatrix(1, 5, "first\tsecond\nthird");
    // Despite its name, this button saves the lines and then closes the window. The old pointer is
    // finished with after this, so Open supplies a new one.
    w->btnCancel->click();
    Drain();
    EXPECT_EQ(count("tblWatch"), 1);
    EXPECT_EQ(zv::CStr(scalar("SELECT Reason FROM tblWatch")), "first\tsecond\nthird");

    w = Open();
    ASSERT_EQ(w->grdWatch->TextMatrix(1, 5), "first\tsecond\nthird");
    // Queued for the message that the failed save brings up.
    ui->Reply(zv::ui::result::OK);
    PortfolioConnection->Close(); // the store is gone: the save fails
    w->btnCancel->click();
    Drain();
    EXPECT_TRUE(IsFormLoaded(QStringLiteral("frmWatchList")));
    EXPECT_TRUE(w->isVisible());
    // Reopened so that the fixture's tear-down finds the portfolio connection as it expects it.
    PortfolioConnection->Open(path);
}

// A line deleted in another watch list while this one shows it: Save and Close says so and stores
// nothing, drops that line, and the next Save and Close stores the rest.
TEST_F(WatchListWindow, ALineDeletedInAnotherWatchListIsNotAddedAgain)
{
    AddEntry("BHP", "breakout", zv::Variant(zv::Date::FromYMD(2024, 6, 3)), FirstInstrument());
    AddEntry("RIO", "support", zv::Variant(zv::Date::FromYMD(2024, 6, 4)), FirstInstrument());
    auto *w = Open();
    Grid &g = *w->grdWatch;
    int bhp = -1, rio = -1;
    // The rows are found by code, so the test does not depend on the order in which the window
    // lists them.
    for (int r = 1; r < g.Rows(); ++r) {
        if (g.TextMatrix(r, 3) == "BHP")
            bhp = r;
        else if (g.TextMatrix(r, 3) == "RIO")
            rio = r;
    }
    ASSERT_GT(bhp, 0);
    ASSERT_GT(rio, 0);
    const int rows = g.Rows();
    // Both lines are changed, so the save has work to do on the surviving line as well as on the
    // deleted one.
    g.SetTextMatrix(bhp, 5, "breakout confirmed");
    g.SetTextMatrix(rio, 5, "support held");
    // What the other watch list's save does.
    exec("DELETE FROM tblWatch WHERE Code_ID = (SELECT Code_ID FROM tblCodes WHERE Code = 'BHP')");

    ui->Reply(zv::ui::result::OK);
    w->btnCancel->click();
    Drain();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text,
              "This watch-list line has been deleted in another window, so nothing has been saved.");
    EXPECT_TRUE(IsFormLoaded(QStringLiteral("frmWatchList")));
    EXPECT_EQ(count("tblWatch"), 1);
    // Still the old text: the conflict on BHP must hold back the change to RIO too, so that a save
    // stores everything or nothing.
    EXPECT_EQ(zv::CStr(scalar("SELECT Reason FROM tblWatch")), "support");
    EXPECT_EQ(g.Rows(), rows - 1);

    // The RIO edit is still in the grid and is stored now. No reply is queued because no message
    // is expected. The row numbers found earlier are not reused, since removing a row can shift
    // them.
    w->btnCancel->click();
    Drain();
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("frmWatchList")));
    EXPECT_EQ(count("tblWatch"), 1);
    EXPECT_EQ(zv::CStr(scalar("SELECT Reason FROM tblWatch")), "support held");
    // The conflict is something the user is told about; it does not count as an error for the log.
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
}

TEST_F(WatchListWindow, TheReportTemplatePrintsEveryEntryTypedOrNot)
{
    const zv::Variant typed = FirstInstrument();
    const QString type = zv::CStr(scalar("SELECT Instrument FROM tblInstruments WHERE Instrument_ID = ?", {typed}));
    AddEntry("BHP", "typed", zv::Date::FromYMD(2024, 5, 6), typed);
    // Instrument 0 stands for an entry with no type. It must still be printed, with an empty type,
    // so the report's query may not drop lines that lack a matching instrument.
    AddEntry("CBA", "no type", zv::Date::FromYMD(2024, 5, 7), 0);
    // The program folder's template, as installed.
    QDir().mkpath(env->ProgramFolder() + "/Reports");
    // QFile::copy needs the target folder to exist and returns false instead of overwriting a
    // file, so the assertion also covers those cases.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_BIN_DIR "/Reports/") + journal::WatchReportFile,
                            env->ProgramFolder() + "/Reports/" + journal::WatchReportFile));
    // Cleared first, so that a report found afterwards can only come from this PrintReport call.
    CurrentReport.reset();
    PrintReport(journal::WatchReportFile, journal::WatchReportSql(), printreport::Prepare);
    ASSERT_TRUE(CurrentReport);
    EXPECT_EQ(CurrentReport->DetailCaptions(),
              QStringList({"Code", "Company", "Date", "Reason", "Type", "Watch type"}));
    auto rows = CurrentReport->DetailRows();
    // Print order is not under test. Sorting compares the first column first, which puts BHP
    // before CBA.
    std::sort(rows.begin(), rows.end());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], QStringList({"BHP", "BHP", "06/05/2024", "typed", type, ""}));
    EXPECT_EQ(rows[1], QStringList({"CBA", "CBA", "07/05/2024", "no type", "", ""}));
    // The report is held in a global, so it is released here, before the fixture takes the
    // portfolio down.
    CurrentReport.reset();
}
