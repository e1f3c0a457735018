/*
 * Drives the real report catalogue window through a scripted user interface and checks what it
 * shows, asks and stores. A test writes small report templates, opens the window, picks an entry
 * and filters as a user would, then calls a command such as cmdView_Click and reads the outcome
 * from the message queue, the window's Abandoned flag, CurrentReport and the viewer.
 * CurrentReport, PortfolioPath, the stored settings and the loaded forms are shared globals, so
 * the fixture sets them up before a test and clears them after it. Expected dates rest on a clock
 * standing at 14 June 2024.
 */
#include "ReportsFixture.h"
#include "common/Globals.h"
#include "common/SettingsStore.h"
#include "common/modForms.h"
#include "controls/datepicker/DatePicker.h"
#include "controls/explorerbar/ExplorerBar.h"
#include "report/Report.h"
#include "report/ReportViewer.h"
#include "reports/Register.h"
#include "reports/frmCharts.h"
#include "reports/frmReports.h"
#include "shell/frmViewer.h"

#include "common/faces/frmViewerFace.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <functional>

using zv::controls::ExplorerItem;
using zv::ui::Reply;
using zv::ui::RequestKind;

namespace {

// Compared for equality with the message shown when a command runs with no entry chosen, so the
// wording must match to the letter.
const QString kSelect = QStringLiteral("Please select a report to view from the list on the left hand side.");

// Adds a viewer that prints to a file, template writing and helpers that act on controls as a user
// does. The ASSERT checks inside its void helpers leave only the helper on failure; the calling
// test carries on.
class ReportsWindowTest : public zvtest::ReportsFixture {
protected:
    void SetUp() override
    {
        // The base comes first because reportsFolder() and pdf() read env, which belongs to it.
        ReportsFixture::SetUp();
        // Two results derive from this path: the name "My Trades", expected in formula 21, and the
        // folder "/home/ann/", where the export dialog first opens.
        PortfolioPath = QStringLiteral("/home/ann/My Trades.zvp");
        reports::Register();
        // The real viewer; a report it is shown prints to a PDF file, so Print needs no printer.
        Forms::registerForm(frmViewerFace::Name, [this] {
            auto *v = new frmViewer();
            // The viewer is the connection's context object, so the link ends with the viewer. The
            // lambda also uses the fixture, which is why TearDown unloads the forms while the
            // fixture still stands.
            QObject::connect(v->rptViewer, &zv::report::ReportViewer::reportShown, v, [this] {
                if (!CurrentReport)
                    return;
                // Set again for each report shown, since the printer belongs to the report and not
                // to the viewer.
                CurrentReport->Printer().setOutputFormat(QPrinter::PdfFormat);
                CurrentReport->Printer().setOutputFileName(pdf());
            });
            return v;
        });
        // Template() opens files for writing in this folder, and QFile creates no missing folders.
        QDir().mkpath(reportsFolder());
    }
    void TearDown() override
    {
        // Windows go first and their deferred deletions are run, so that no viewer is left when
        // the report is released. The log is compared after that, which means errors logged while
        // closing count too.
        Forms::UnloadAll();
        Drain();
        CurrentReport.reset();
        PortfolioPath.clear();
        EXPECT_EQ(zvtest::LoggedErrors().size(), loggedExpected) << zvtest::LoggedErrors().join(u'\n').toStdString();
        ReportsFixture::TearDown();
    }
    static void Drain()
    {
        // Deferred deletions are sent by name because processEvents() alone may leave them
        // waiting. A deletion or an event can post further ones, hence several rounds.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    // How many logged errors TearDown accepts. It must match exactly, so a test that provokes an
    // error has to raise it, and a test that leaves it at 0 also checks that nothing was logged.
    qsizetype loggedExpected = 0;
    // Ends in a slash, so callers append the file name directly.
    QString reportsFolder() const { return env->ProgramFolder() + QStringLiteral("/Reports/"); }
    QString pdf() const { return env->file(QStringLiteral("printed.pdf")); }

    // A template with `formulas` numbered formula fields listing the lots it is given.
    void Template(const QString &file, int formulas = 21)
    {
        QString t = QStringLiteral("zvreport 1\nreport title=\"Test\"\n");
        // Numbered from 1 to match FormulaText(n): with formulas = 8 the fields are f1 to f8, and
        // formula 9 is one the template lacks.
        for (int i = 1; i <= formulas; ++i)
            t += QStringLiteral("formula name=f%1\n").arg(i);
        t += QStringLiteral("band detail height=5\nfield x=0 w=30 h=5 value=Buy_ID\nend\n");
        QFile f(reportsFolder() + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(t.toUtf8());
    }

    frmReports *Open()
    {
        auto *w = qobject_cast<frmReports *>(Forms::LoadForm(frmReports::FormName()));
        // An EXPECT, because gtest's ASSERT macros can't be used in a function that returns a
        // value. On failure the caller receives null.
        EXPECT_NE(w, nullptr);
        return w;
    }
    // Searches the groups in order and returns the first entry with the key, or null. The group's
    // position is written only when an entry is found, so callers start it at -1.
    static ExplorerItem *Entry(frmReports *w, const QString &key, int *group = nullptr)
    {
        for (int g = 0; g < w->ctlExplorerBar->GroupCount(); ++g)
            if (ExplorerItem *item = w->ctlExplorerBar->Group(g)->Item(key)) {
                if (group)
                    *group = g;
                return item;
            }
        return nullptr;
    }
    // An entry's key is the catalogue's Key with an "I" after it: the row with Key '40' is picked
    // as "40I".
    static void Pick(frmReports *w, const QString &key)
    {
        ExplorerItem *item = Entry(w, key);
        ASSERT_NE(item, nullptr) << key.toStdString();
        item->click();
    }
    static void Choose(QComboBox *list, int index)
    {
        list->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated, which Qt keeps for a user's choice, so it is
        // emitted by hand. It goes out even if the index is unchanged, so choosing the same month
        // again still counts as a choice.
        emit list->activated(index);
    }
    static QString DayText(const zv::controls::DatePicker *picker)
    {
        // A fixed year-month-day form keeps the expectations apart from the day-first text the
        // pickers show.
        return zv::Format(zv::Variant(picker->DateValue()), QStringLiteral("yyyy-mm-dd"));
    }
    QStringList MessageTexts() const
    {
        QStringList out;
        for (const auto &m : ui->Messages())
            out << m.text;
        return out;
    }
    // May 2024 on the period list (the clock stands on 14 June 2024).
    static void May(frmReports *w) { Choose(w->cmbMonth, 2); }
};

// Covers one full round: open with nothing stored, change a group, close, read the stored states
// and open again.
TEST_F(ReportsWindowTest, FirstOpeningWithoutSettingsAndTheGroupStatesKeptOnClosing)
{
    frmReports *w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->ctlExplorerBar->GroupCount(), 4);
    // Position and key part ways at the last group: position 3 has the key "5ID", and its state is
    // stored under ReportBar5.
    const QStringList keys = {"1ID", "2ID", "3ID", "5ID"};
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(w->ctlExplorerBar->Group(g)->Key(), keys[g]);
        EXPECT_EQ(w->ctlExplorerBar->Group(g)->State(), 0);
    }
    EXPECT_EQ(w->ctlExplorerBar->Group(0)->Caption(), "Profit && Loss");
    EXPECT_EQ(w->lblReport->text(), "No Selected Report.");
    // isHidden() reads the widget's own flag. isVisible() would be false for all of them here, as
    // the window itself has not been shown.
    for (QGroupBox *f : {w->fraDate, w->fraCode, w->fraSystem, w->fraInstrument, w->fraAccount})
        EXPECT_TRUE(f->isHidden()) << f->objectName().toStdString();
    EXPECT_EQ(w->cmbMonth->count(), 32);
    EXPECT_EQ(w->cmbMonth->itemText(0), "All");
    EXPECT_EQ(w->cmbMonth->itemText(1), "June 2024");
    // The opening choice is the clock's month rather than "All", so the pickers start at 1 to 30
    // June.
    EXPECT_EQ(w->cmbMonth->currentIndex(), 1);
    EXPECT_EQ(DayText(w->dtStart), "2024-06-01");
    EXPECT_EQ(DayText(w->dtEnd), "2024-06-30");
    EXPECT_EQ(w->cmbCode->itemText(0), "All Codes");
    EXPECT_EQ(w->cmbCode->findText("NOEX", Qt::MatchStartsWith), -1); // its exchange is missing
    // findText() matches the whole text by default, so the spaces between code and exchange count.
    // Position 1 puts it straight after "All Codes".
    EXPECT_EQ(w->cmbCode->findText("ABC   AX"), 1);
    EXPECT_TRUE(w->Abandoned());
    // The default "missing" comes back only when nothing is stored, which shows that opening the
    // window writes no group state.
    for (const char *s : {"ReportBar1", "ReportBar2", "ReportBar3", "ReportBar5"})
        EXPECT_EQ(Settings().GetSetting("Settings", s, "missing"), "missing");

    // Only the second group is changed, yet after closing all four have a stored value: "1" for
    // ReportBar2 and "0" for the others.
    w->ctlExplorerBar->Group(1)->SetState(1);
    Forms::Unload(w);
    // Lets the closed window be deleted before another is opened; from here the old pointer must
    // not be used.
    Drain();
    EXPECT_EQ(Settings().GetSetting("Settings", "ReportBar1"), "0");
    EXPECT_EQ(Settings().GetSetting("Settings", "ReportBar2"), "1");
    EXPECT_EQ(Settings().GetSetting("Settings", "ReportBar3"), "0");
    EXPECT_EQ(Settings().GetSetting("Settings", "ReportBar5"), "0");
    w = Open();
    EXPECT_EQ(w->ctlExplorerBar->Group(1)->State(), 1);
}

TEST_F(ReportsWindowTest, EntriesByGroupAndLevelWithADuplicateKeyLeftOut)
{
    // Repeats the Key '9' with another caption. The checks below expect the entry to stay in the
    // first group under "Profit && Loss", and "9I" to stand once in that group's order.
    exec("INSERT INTO tblReports (ShowName, ReportName, Description, HasDate, HasCode, Group_ID, IconIndex, [Key], "
         "level, HasAccount, HasInstrument, HasSystem) VALUES ('Second P&&L', 'x.rpt', NULL, False, False, 2, 1, '9', "
         "0, False, False, False)");
    // No group has the key "4ID", yet an entry with Group_ID 4 is expected under "Misc Reports"
    // rather than dropped.
    exec("INSERT INTO tblReports (ShowName, ReportName, Description, HasDate, HasCode, Group_ID, IconIndex, [Key], "
         "level, HasAccount, HasInstrument, HasSystem) VALUES ('Old report', 'old.rpt', NULL, True, False, 4, 1, '40', "
         "0, False, False, False)");
    // With its template in place, a missing file can't be the reason that no report appears; only
    // the unknown key is left.
    Template("old.rpt");
    frmReports *w = Open();
    int group = -1;
    ASSERT_NE(Entry(w, "40I", &group), nullptr);
    EXPECT_EQ(w->ctlExplorerBar->Group(group)->Caption(), "Misc Reports");
    ASSERT_NE(Entry(w, "9I", &group), nullptr);
    EXPECT_EQ(group, 0);
    EXPECT_EQ(Entry(w, "9I")->Caption(), "Profit && Loss");
    zv::controls::ExplorerGroup *first = w->ctlExplorerBar->Group(0);
    QStringList order;
    for (int i = 0; i < first->ItemCount(); ++i)
        order << first->Item(i)->Key();
    // The whole order is compared at once, so a missing, extra or moved entry fails here. It is
    // not the order of the key numbers: 23I stands before 10I.
    EXPECT_EQ(order.join(u' ').toStdString(), "9I 23I 28I 25I 13I 22I 11I 14I 10I 7I");
    // An entry of an older catalogue with a Key no report has: shown, described as "", no report.
    Pick(w, "40I");
    EXPECT_EQ(w->lblReport->text(), "Old report");
    EXPECT_EQ(w->lblDescription->text(), "");
    // The frames follow the row's flags, here HasDate = True, even for a key that no report
    // answers to.
    EXPECT_FALSE(w->fraDate->isHidden());
    w->cmdView_Click();
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_TRUE(w->Abandoned());
}

// Walks through three entries with different filters and checks that each shows only the frames it
// needs.
TEST_F(ReportsWindowTest, ChoosingAnEntryShowsItsFramesAndKeepsTheFilterChoices)
{
    frmReports *w = Open();
    // Chosen before any entry is picked and read again after three picks: switching reports, even
    // to one with fewer filters, must not reset a choice.
    Choose(w->cmbAccount, 1);
    Pick(w, "9I");
    EXPECT_EQ(w->lblReport->text(), "Profit & Loss");
    EXPECT_EQ(w->lblDescription->text(), "Shows the profit/loss for a selected period grouped by months.");
    for (QGroupBox *f : {w->fraDate, w->fraCode, w->fraSystem, w->fraInstrument, w->fraAccount})
        EXPECT_FALSE(f->isHidden()) << f->objectName().toStdString();
    Pick(w, "25I");
    EXPECT_TRUE(w->fraInstrument->isHidden()); // dividends carry no instrument
    EXPECT_FALSE(w->fraSystem->isHidden());
    Pick(w, "17I");
    EXPECT_TRUE(w->fraDate->isHidden());
    EXPECT_TRUE(w->fraCode->isHidden());
    EXPECT_EQ(w->cmbAccount->currentIndex(), 1);
    EXPECT_TRUE(w->Abandoned());
}

// Checks both ends of a month, a leap February and a step back over the new year, with "All"
// chosen in between.
TEST_F(ReportsWindowTest, APeriodSetsWholeMonthsAndAllKeepsThePickersDates)
{
    frmReports *w = Open();
    // Counting back from June 2024 at item 1, item 5 is February 2024, which ends on the 29th in a
    // leap year. Item 7 below crosses into December 2023.
    Choose(w->cmbMonth, 5);
    EXPECT_EQ(w->cmbMonth->currentText(), "February 2024");
    EXPECT_EQ(DayText(w->dtStart), "2024-02-01");
    EXPECT_EQ(DayText(w->dtEnd), "2024-02-29");
    // "All" disables the pickers but leaves February's dates in them; the next month chosen
    // enables them again.
    Choose(w->cmbMonth, 0);
    EXPECT_FALSE(w->dtStart->isEnabled());
    EXPECT_FALSE(w->dtEnd->isEnabled());
    EXPECT_EQ(DayText(w->dtStart), "2024-02-01");
    EXPECT_EQ(DayText(w->dtEnd), "2024-02-29");
    Choose(w->cmbMonth, 7);
    EXPECT_TRUE(w->dtStart->isEnabled());
    EXPECT_EQ(DayText(w->dtStart), "2023-12-01");
    EXPECT_EQ(DayText(w->dtEnd), "2023-12-31");
}

// A date set by the user makes the range the user's own: the list says "Custom" rather than the month the
// pickers no longer show, and the report takes the dates shown. A month chosen again sets whole months.
TEST_F(ReportsWindowTest, ADateOfTheUsersOwnSaysCustom)
{
    frmReports *w = Open();
    May(w);
    // Only the start moves. The end stays at May's last day, so the choice read below runs from 10
    // to 31 May.
    w->dtStart->SetValue(zv::Date::FromYMD(2024, 5, 10));
    EXPECT_EQ(w->cmbMonth->currentIndex(), -1);
    EXPECT_EQ(w->cmbMonth->placeholderText(), "Custom");
    EXPECT_EQ(w->cmbMonth->count(), 32); // "All" and the 31 months: the user's own is no item
    // Having no current item (-1) must not be taken for item 0, "All": the range still limits the
    // report.
    EXPECT_FALSE(w->Choice().allDates);
    EXPECT_EQ(w->Choice().start.DayNumber(), zv::Date::FromYMD(2024, 5, 10).DayNumber());
    EXPECT_EQ(w->Choice().end.DayNumber(), zv::Date::FromYMD(2024, 5, 31).DayNumber());
    w->dtEnd->SetValue(zv::Date::FromYMD(2024, 6, 3));
    EXPECT_EQ(w->cmbMonth->currentIndex(), -1);
    Choose(w->cmbMonth, 5);
    EXPECT_EQ(w->cmbMonth->currentText(), "February 2024");
    EXPECT_EQ(DayText(w->dtStart), "2024-02-01");
    EXPECT_EQ(DayText(w->dtEnd), "2024-02-29");
    // The start is still the first of a month, but the end now lies in the next one, so 1 February
    // to 3 March is no listed month.
    w->dtEnd->SetValue(zv::Date::FromYMD(2024, 3, 3));
    EXPECT_EQ(w->cmbMonth->currentIndex(), -1);
    EXPECT_TRUE(w->dtStart->isEnabled());
    EXPECT_EQ(DayText(w->dtStart), "2024-02-01");
    EXPECT_EQ(DayText(w->dtEnd), "2024-03-03");
}

// Each window with a month list beside its From and To boxes: a range typed into the boxes is named by
// the list, its month when it is one listed, else no item ("Custom"). The clock stands on 14 June 2024:
// item 1 is June 2024, item n the month n - 1 before it, item 31 December 2021.
TEST_F(ReportsWindowTest, ThePeriodListNamesATypedRange)
{
    // LoadForm() finds a window by its name, so the charts window has to be registered before the
    // loop reaches it.
    Forms::registerForm(frmCharts::FormName(), [] { return new frmCharts; });
    const struct {
        const QString &form;
        const char *start, *end;
        std::function<void(QWidget *)> ready; // what lets the boxes take dates
    } windows[] = {
        {frmReports::FormName(), "dtStart", "dtEnd",
         [](QWidget *w) { Pick(qobject_cast<frmReports *>(w), QStringLiteral("9I")); }},
        {frmCharts::FormName(), "dtStartDate", "dtEndDate",
         [](QWidget *w) { Choose(qobject_cast<frmCharts *>(w)->cmbChtType, 6); }}, // each trade's profit
    };
    // Typed one after the other into the same window, so each case starts from the dates of the
    // one before. Between the two boxes the range is a mixture: after the first case, the second
    // passes through 01/12/2023 to 31/12/2025. Only the finished range is checked.
    const struct {
        const char *start, *end, *named;
        int item; // -1: none
    } cases[] = {
        {"01/07/2025", "31/12/2025", "", -1}, // after the listed months
        {"01/12/2023", "31/12/2023", "December 2023", 7},
        {"02/06/2024", "30/06/2024", "", -1}, // a day short of June
        {"01/02/2024", "29/02/2024", "February 2024", 5}, // a leap February's last day
        {"01/02/2024", "28/02/2024", "", -1},
        {"01/12/2021", "31/12/2021", "December 2021", 31}, // the last listed
        {"01/11/2021", "30/11/2021", "", -1}, // the month before it
        {"01/05/2024", "30/06/2024", "", -1}, // two listed months
        {"01/06/2024", "30/06/2024", "June 2024", 1},
    };
    const auto type = [](zv::controls::DatePicker *box, const char *text) {
        auto *edit = box->findChild<QLineEdit *>();
        // Selecting the old text makes the typed date replace it; Return then enters the date.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
        QTest::keyClick(edit, Qt::Key_Return);
    };
    for (const auto &window : windows) {
        QWidget *w = Forms::LoadForm(window.form);
        ASSERT_NE(w, nullptr);
        w->show();
        window.ready(w);
        auto *list = w->findChild<QComboBox *>(QStringLiteral("cmbMonth"));
        auto *start = w->findChild<zv::controls::DatePicker *>(QLatin1String(window.start));
        auto *end = w->findChild<zv::controls::DatePicker *>(QLatin1String(window.end));
        // findChild() returns null for a wrong name or type, so this stops before the pointers are
        // used.
        ASSERT_TRUE(list && start && end);
        ASSERT_TRUE(start->isEnabled() && end->isEnabled());
        for (const auto &c : cases) {
            type(start, c.start);
            type(end, c.end);
            const std::string at = window.form.toStdString() + " " + c.start + " to " + c.end;
            EXPECT_EQ(list->currentIndex(), c.item) << at;
            // A list with no current item has empty text, which is why the unnamed cases expect
            // "".
            EXPECT_EQ(list->currentText(), QLatin1String(c.named)) << at;
            // Read back to show that naming the range leaves the typed dates alone, even those
            // outside the listed months.
            EXPECT_EQ(start->Text(), QLatin1String(c.start)) << at;
            EXPECT_EQ(end->Text(), QLatin1String(c.end)) << at;
        }
        // The last case left June 2024 named. Moving the start alone to July 2025 puts it after
        // the end, and the list must fall back to "Custom".
        type(start, "01/07/2025");
        EXPECT_EQ(list->placeholderText(), "Custom");
        EXPECT_EQ(list->count(), 32) << window.form.toStdString(); // nothing added to the list
        Forms::Unload(w);
        Drain();
    }
}

// Runs the three commands in turn on one window. Each must ask exactly one thing, the request to
// select a report, and open nothing.
TEST_F(ReportsWindowTest, NothingSelectedTellsTheUserAndNeitherPrintsNorExports)
{
    // The template exists, so the message can't come from a missing file.
    Template("rptProfitLoss.rpt");
    frmReports *w = Open();
    for (auto command : {&frmReports::cmdView_Click, &frmReports::Printreport, &frmReports::Exportreport}) {
        // Clearing per command lets the size check count that command's requests alone; the reply
        // queued next answers its message.
        ui->Clear();
        ui->Reply(zv::ui::result::OK);
        (w->*command)();
        ASSERT_EQ(ui->Requests().size(), 1u);
        EXPECT_EQ(ui->Requests()[0].text, kSelect);
        EXPECT_TRUE(w->Abandoned());
    }
    EXPECT_FALSE(CurrentReport);
}

// No template is written, so the entry is valid but its file is not there. One message is
// expected, and printing must stop before a report or a PDF exists.
TEST_F(ReportsWindowTest, AMissingTemplateIsToldAndStopsPrint)
{
    frmReports *w = Open();
    Pick(w, "9I");
    ui->Reply(zv::ui::result::OK);
    w->Printreport();
    ASSERT_EQ(ui->Requests().size(), 1u);
    EXPECT_TRUE(ui->Requests()[0].text.startsWith("The report file was not found."));
    EXPECT_TRUE(ui->Requests()[0].text.contains("If your experience problems"));
    EXPECT_FALSE(ui->Requests()[0].footer.isEmpty());
    EXPECT_TRUE(w->Abandoned());
    EXPECT_FALSE(CurrentReport);
    EXPECT_FALSE(QFile::exists(pdf()));
}

TEST_F(ReportsWindowTest, DisplayFillsTheTemplateAndShowsItInTheViewer)
{
    Template("rptProfitLoss.rpt");
    frmReports *w = Open();
    Pick(w, "9I");
    May(w);
    w->cmdView_Click();
    EXPECT_TRUE(ui->Requests().empty());
    EXPECT_FALSE(w->Abandoned());
    ASSERT_TRUE(CurrentReport);
    EXPECT_EQ(CurrentReport->Rows().RowCount(), 2);
    // The quotes inside the name must come through into the formula's text unchanged.
    EXPECT_EQ(CurrentReport->FormulaText(7), "Ann \"Q\" Lee");
    // The portfolio's file name without folder or extension: "/home/ann/My Trades.zvp" gives "My
    // Trades". As the highest formula checked, it needs Template()'s default of 21 fields.
    EXPECT_EQ(CurrentReport->FormulaText(21), "My Trades");
    EXPECT_EQ(CurrentReport->FormulaText(20), "Report period [01/05/2024] to [31/05/2024]");
    ASSERT_TRUE(IsFormLoaded(frmViewerFace::Name));
    auto *viewer = qobject_cast<frmViewer *>(LoadedForm.data());
    ASSERT_NE(viewer, nullptr);
    // It opens at the page's real size.
    EXPECT_EQ(viewer->rptViewer->Zoom(), 100);
}

// By keys alone: the window opens on the first group's title; Enter opens the group, the arrows choose
// a report, Tab reaches the period list, and Alt+D or Space on "Display" shows the report.
TEST_F(ReportsWindowTest, AGroupIsOpenedAndAReportDisplayedByKeys)
{
    Template("rptProfitLoss.rpt");
    // Each pass does the whole job from a newly opened window and differs only in the last step,
    // how "Display" is pressed.
    for (const bool byAccessKey : {true, false}) {
        SCOPED_TRACE(byAccessKey ? "Alt+D" : "Space on Display");
        frmReports *w = Open();
        w->show();
        // QApplication::focusWidget() is null while no window is active, and the keys below are
        // sent to whatever it returns.
        QApplication::setActiveWindow(w->window());
        auto focus = [] { return QApplication::focusWidget(); };
        zv::controls::ExplorerGroup *first = w->ctlExplorerBar->Group(0);
        ASSERT_EQ(focus(), first);
        ASSERT_FALSE(first->IsExpanded()); // no stored state: every group starts folded
        QTest::keyClick(focus(), Qt::Key_Return);
        EXPECT_TRUE(first->IsExpanded());
        int group = -1;
        ExplorerItem *wanted = Entry(w, "9I", &group);
        ASSERT_EQ(group, 0);
        // The count is a limit, not an expected distance: if the focus never arrives, the loop
        // ends and the ASSERT after it reports the failure instead of hanging.
        for (int i = 0; i < 20 && focus() != wanted; ++i)
            QTest::keyClick(focus(), Qt::Key_Down);
        ASSERT_EQ(focus(), wanted);
        // The entry's caption holds "&&" where the label holds "&", so the caption is turned into
        // its shown text before comparing.
        EXPECT_EQ(w->lblReport->text(), zv::controls::CaptionText(wanted->Caption()));
        ASSERT_TRUE(w->fraDate->isVisible());

        for (int i = 0; i < 40 && focus() != w->cmbMonth; ++i)
            QTest::keyClick(focus(), Qt::Key_Tab);
        ASSERT_EQ(focus(), w->cmbMonth);
        QTest::keyClick(focus(), Qt::Key_Down); // the current month, then May 2024
        EXPECT_EQ(DayText(w->dtStart), "2024-05-01");

        if (byAccessKey) {
            QTest::keyClick(focus(), Qt::Key_D, Qt::AltModifier);
            // An access key presses its button as a click shown on screen, a moment later.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w->Abandoned(); }, 2000));
        } else {
            for (int i = 0; i < 40 && focus() != w->cmdView; ++i)
                QTest::keyClick(focus(), Qt::Key_Tab);
            ASSERT_EQ(focus(), w->cmdView);
            // Space presses and releases the button within the call, so unlike the access key it
            // needs no wait.
            QTest::keyClick(focus(), Qt::Key_Space);
        }
        EXPECT_TRUE(ui->Requests().empty());
        EXPECT_FALSE(w->Abandoned());
        ASSERT_TRUE(CurrentReport);
        EXPECT_EQ(CurrentReport->Rows().RowCount(), 2); // the two lots closed in May
        EXPECT_TRUE(IsFormLoaded(frmViewerFace::Name));
        Forms::UnloadAll();
        Drain();
        CurrentReport.reset();
        // This pass opened the first group, and closing the window stored that. Without the reset
        // the next pass would fail its check that the group starts folded. It has to follow
        // UnloadAll(), which would otherwise write over it.
        Settings().SaveSetting("Settings", "ReportBar1", "0");
    }
}

// Where the fonts draw a caption wider than the list was drawn for, the list widens: every caption shows
// whole and the groups' titles stand within the list, at the first opening and at the size kept from it.
TEST_F(ReportsWindowTest, TheListShowsEveryCaptionWhole)
{
    // Adds an entry whose caption is long enough to put the list's width to the test.
    exec("INSERT INTO tblReports (ShowName, ReportName, Description, HasDate, HasCode, Group_ID, IconIndex, [Key], "
         "level, HasAccount, HasInstrument, HasSystem) VALUES ('Current Open Positions By Date, Code and Account', "
         "'x.rpt', NULL, False, False, 2, 1, '90', 0, False, False, False)");
    for (const char *opening : {"first", "again"}) {
        SCOPED_TRACE(opening);
        frmReports *w = Open();
        // Entries of a folded group would not be laid out for viewing, so all groups are opened
        // before the widths are read.
        for (int g = 0; g < w->ctlExplorerBar->GroupCount(); ++g)
            w->ctlExplorerBar->Group(g)->SetState(1);
        w->show();
        QCoreApplication::processEvents();
        zv::controls::ExplorerBar *bar = w->ctlExplorerBar;
        // Content no wider than the viewport means nothing has to be scrolled sideways.
        EXPECT_LE(bar->widget()->width(), bar->viewport()->width());
        ExplorerItem *longest = Entry(w, "90I");
        ASSERT_NE(longest, nullptr);
        EXPECT_GE(longest->width(), longest->sizeHint().width());
        for (int g = 0; g < bar->GroupCount(); ++g)
            EXPECT_LE(bar->Group(g)->geometry().right(), bar->viewport()->width()) << g;
        // Closing keeps the window's size, which is what the second pass opens with.
        Forms::Unload(w);
        Drain();
    }
}

TEST_F(ReportsWindowTest, ReversedDatesAndEmptyFiltersShowNoReport)
{
    Template("rptProfitLoss.rpt");
    frmReports *w = Open();
    Pick(w, "9I");
    May(w);
    // The end is still 31 May, so a start of 2 June turns the range around.
    w->dtStart->SetValue(zv::Date::FromYMD(2024, 6, 2));
    ui->Reply(zv::ui::result::OK);
    w->cmdView_Click();
    EXPECT_EQ(MessageTexts().join(u'|'), "The 'from' date needs to be on or before the 'to' date.");
    EXPECT_TRUE(w->Abandoned());
    ui->Clear();
    // Choosing May again puts the start back to 1 May, leaving the filter as the only reason for
    // an empty result.
    May(w);
    // Takes whichever of items 1 and 2 is not "Trend": if "Trend" stands at 1 the choice is 2,
    // otherwise 1.
    Choose(w->cmbSystem, w->cmbSystem->findText("Trend") == 1 ? 2 : 1); // a system with no lots
    ui->Reply(zv::ui::result::OK);
    w->cmdView_Click();
    EXPECT_EQ(MessageTexts().join(u'|'), "The criteria you selected returned no data.");
    EXPECT_TRUE(w->Abandoned());
    EXPECT_FALSE(CurrentReport);
}

// The positions at a day ask for that day alone: a "from" date left after it by another report is no
// reversal, and the next report of a period asks for both again.
TEST_F(ReportsWindowTest, ThePositionsAtADayAskForThatDayAlone)
{
    // Nine fields must be enough for this report: a formula the template lacks is logged, and this
    // test leaves loggedExpected at 0.
    Template("rptOpenTradesByDate.rpt", 9);
    Template("rptProfitLoss.rpt");
    frmReports *w = Open();
    Pick(w, "9I");
    May(w);
    // Leaves 2 June to 31 May behind, a range that a report asking for both dates would refuse as
    // reversed.
    w->dtStart->SetValue(zv::Date::FromYMD(2024, 6, 2));
    Pick(w, "27I");
    EXPECT_FALSE(w->fraDate->isHidden());
    EXPECT_TRUE(w->dtStart->isHidden());
    EXPECT_TRUE(w->lblFrom->isHidden());
    EXPECT_FALSE(w->dtEnd->isHidden());
    EXPECT_EQ(w->lblTo->text(), "As at");
    EXPECT_EQ(w->lblCustom->text(), "Or select a day");
    w->cmdView_Click();
    EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join(u'|').toStdString();
    ASSERT_TRUE(CurrentReport);
    EXPECT_EQ(CurrentReport->Title(), "Open Positions at 31/05/2024");
    // Held at the end of 31 May: the open lot and the one sold in June.
    EXPECT_EQ(CurrentReport->Rows().RowCount(), 2);
    Pick(w, "9I");
    EXPECT_FALSE(w->dtStart->isHidden());
    EXPECT_EQ(w->lblTo->text(), "To");
}

TEST_F(ReportsWindowTest, AFormulaTheTemplateLacksIsLoggedAndTheReportStillShows)
{
    // Formulas 20 and 21, which this report fills elsewhere, are among those missing, yet a single
    // log entry is expected and the eighth formula still gets its text.
    Template("rptProfitLoss.rpt", 8);
    frmReports *w = Open();
    Pick(w, "9I");
    May(w);
    w->cmdView_Click();
    const QStringList logged = zvtest::LoggedErrors();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains("SETSQL")) << logged[0].toStdString();
    EXPECT_FALSE(w->Abandoned());
    ASSERT_TRUE(CurrentReport);
    EXPECT_EQ(CurrentReport->FormulaText(8), "Lee & Co");
    // Tells TearDown that this one entry was provoked.
    loggedExpected = 1;
}

TEST_F(ReportsWindowTest, PrintPrintsWithoutADialogAndExportAsksThroughTheSaveDialog)
{
    Template("rptProfitLoss.rpt");
    frmReports *w = Open();
    Pick(w, "9I");
    May(w);
    ui->Reply(zv::ui::result::OK);
    // The viewer is part of printing here: its reportShown handler sends the output to pdf(),
    // which is why the message names that path and the viewer is loaded afterwards.
    w->Printreport();
    // No dialog: only where the file went.
    ASSERT_EQ(ui->Requests().size(), 1u);
    EXPECT_EQ(ui->Requests()[0].text, "Saved to " + QDir::toNativeSeparators(pdf()));
    EXPECT_TRUE(QFile::exists(pdf()));
    EXPECT_TRUE(IsFormLoaded(frmViewerFace::Name));

    ui->Clear();
    const QString csv = env->file("lots.csv");
    ui->Push(Reply::File(csv, 2));
    w->Exportreport();
    ASSERT_EQ(ui->Requests().size(), 1u);
    EXPECT_EQ(ui->Requests()[0].kind, RequestKind::Save);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Three line ends for three lines, so the last line is ended with CR LF too.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).count(QStringLiteral("\r\n")), 3); // heading and two lots
}

// The export dialog opens in the portfolio's folder, proposing the report's name; then in the folder the
// last export went to, while that folder is there.
TEST_F(ReportsWindowTest, ExportOpensInTheFolderOfTheLastExportElseThePortfolios)
{
    Template("rptProfitLoss.rpt");
    frmReports *w = Open();
    Pick(w, "9I");
    May(w);
    const QString folder = env->file("exports");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The steps build on each other in one window. The cancelled second step must leave the
    // remembered folder alone, which the third step checks by opening there again.
    const struct {
        const char *step;
        QString writeTo; // "": the dialog is cancelled
        QString opensIn;
    } steps[] = {
        {"first", folder + "/lots.csv", "/home/ann/"},
        {"after an export", QString(), folder},
        {"after a cancelled one", folder + "/again.csv", folder},
        {"its folder gone", QString(), "/home/ann/"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        // The remembered folder is deleted just before the last step, so the dialog must fall back
        // to the portfolio's folder.
        if (QLatin1String(s.step) == QLatin1String("its folder gone")) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
        }
        ui->Clear();
        ui->Push(s.writeTo.isEmpty() ? Reply::Cancel() : Reply::File(s.writeTo, 2));
        w->Exportreport();
        // Only the first request is examined; an export that goes through may ask or tell more
        // after it.
        ASSERT_FALSE(ui->Requests().empty());
        EXPECT_EQ(ui->Requests()[0].kind, RequestKind::Save);
        EXPECT_EQ(ui->Requests()[0].initialDir, s.opensIn);
        EXPECT_EQ(ui->Requests()[0].fileName, "Test") << "the report's title";
        if (!s.writeTo.isEmpty()) {
            EXPECT_TRUE(QFile::exists(s.writeTo));
        }
    }
}

// Not a check: the catalogue with a report chosen and the viewer showing it, for a look by eye. The
// templates are the installed ones when the build has them.
TEST_F(ReportsWindowTest, Screenshot)
{
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZV_SCREENSHOTS not set";
    // A comma-separated list of catalogue keys without the "I", such as "9,27"; unset, it means
    // the single key 9.
    const QStringList keys = qEnvironmentVariable("ZV_SCREENSHOT_KEYS", "9").split(u',');
    for (const QString &file : QDir(QStringLiteral(ZV_BIN_DIR "/Reports")).entryList({"*.rpt"}))
        QFile::copy(QStringLiteral(ZV_BIN_DIR "/Reports/") + file, reportsFolder() + file);
    if (!QFile::exists(reportsFolder() + "rptProfitLoss.rpt"))
        Template("rptProfitLoss.rpt");
    // Has no WHERE, so all lots get the same figures and the pictures have filled columns.
    exec("UPDATE tblBuy SET ProfitLoss = 120.5, BrokerageIn = 9.95, BrokerageOut = 9.95, TotalCost = 2400, "
         "TotalSellPrice = 2520.5, Opening_Qty = 500, Closing_Qty = 500, Opening_Price = 4.8, OptionCode = 'XYZSM4', "
         "Call = True, tempPrice = 5.1, tempValue = 2550, Margin = 0");
    frmReports *w = Open();
    w->show();
    w->ctlExplorerBar->Group(0)->SetState(1);
    w->ctlExplorerBar->Group(1)->SetState(1);
    for (const QString &key : keys) {
        Pick(w, key + u'I');
        // A report without dates has its frame hidden and takes no month.
        if (!w->fraDate->isHidden())
            May(w);
        Drain();
        w->grab().save(folder + "/frmReports_" + key + ".png");
        w->cmdView_Click();
        Drain();
        if (IsFormLoaded(frmViewerFace::Name)) {
            LoadedForm->resize(900, 700);
            Drain();
            LoadedForm->grab().save(folder + "/frmViewer_" + key + ".png");
            // Four pixels to the millimetre, the same 4 handed to RenderPage() below, so the two
            // must change together. An A4 page of 210 x 297 mm would give 840 x 1188 pixels.
            QImage page(CurrentReport->PageSizeMm().toSize() * 4, QImage::Format_RGB32);
            // A new QImage holds undefined pixels, so the paper is painted white first.
            page.fill(Qt::white);
            QPainter painter(&page);
            CurrentReport->RenderPage(painter, 0, 4);
            painter.end();
            page.save(folder + "/page_" + key + ".png");
        }
    }
}

} // namespace
