// The report routine on a real portfolio, the report viewer in the main window, and the trade grid's
// two summary templates filled from their queries.
#include "CloseMainWindow.h"
#include "Portfolio.h"
#include "QStringPrinter.h"

#include "common/Globals.h"
#include "common/PrintReport.h"
#include "common/SettingsStore.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "common/modWindows.h"
#include "report/Report.h"
#include "report/ReportViewer.h"
#include "runtime/Clock.h"
#include "shell/Register.h"
#include "shell/frmViewer.h"
#include "shell/mdiMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <unistd.h>

using zv::Date;
using zv::Variant;
using zv::ui::Reply;
using zv::ui::RequestKind;

namespace {

// Stands for the report catalogue: records which of its report commands ran.
class FakeCatalogue : public QWidget {
    Q_OBJECT
public:
    // Enters under the catalogue's own form name, so that the main window's popup finds this
    // object. The commands below are invokable so that they can be called by name through the
    // meta-object, and their names must therefore stay exactly as they are.
    FakeCatalogue() { Forms::Enter(this, QStringLiteral("frmReports")); }
    Q_INVOKABLE void cmdView_Click() { calls << "Display"; }
    Q_INVOKABLE void Printreport() { calls << "Print"; }
    Q_INVOKABLE void Exportreport() { calls << "Export"; }
    QStringList calls;
};

// The least query that yields a row, for tests where the report stops before its fields are
// needed. The parameter decides whether there is a row at all.
const QString kOneLot = QStringLiteral("SELECT Buy_ID FROM tblBuy WHERE Buy_ID = ?");

class ViewerTest : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first: it provides the environment, the dialog backend and the
        // database that the steps below use.
        PortfolioTest::SetUp();
        shell::Register();
        QDir().mkpath(reports());
        // PrintReport looks for templates in the program folder, which belongs to the test, so the
        // two real ones are copied there from the build. Tests can then add broken templates
        // beside them.
        for (const QString &name : {printreport::TradeSummaryFile, printreport::StrategySummaryFile})
            ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_BIN_DIR "/Reports/") + name, reports() + name))
                << name.toStdString();
        // These globals decide how dates and prices are printed. Expected texts such as
        // "04/03/2024" and "41.2500" depend on both.
        DateFormat = QStringLiteral("dd/MM/yyyy");
        Decimals = 4;
        main = new mdiMain();
        main->resize(1100, 800);
        main->show();
        MakeLots();
    }
    void TearDown() override
    {
        // The main window goes first, and an open viewer with it; then the report it showed is
        // released, and last the base takes down the database and environment.
        CloseMainWindow(main);
        CurrentReport.reset();
        PortfolioTest::TearDown();
    }

    QString reports() const { return env->ProgramFolder() + QStringLiteral("/Reports/"); }
    frmViewer *viewer() const
    {
        // Gives null when no viewer is loaded, so the tests use it both to fetch the window and to
        // check that there is none. IsFormLoaded sets LoadedForm, which is why the call comes
        // first.
        return IsFormLoaded(QStringLiteral("frmViewer")) ? qobject_cast<frmViewer *>(LoadedForm.data()) : nullptr;
    }
    // Collects the message texts alone, leaving out file and printer dialogs, in the order they
    // were raised.
    QStringList messages() const
    {
        QStringList out;
        for (const auto &m : ui->Messages())
            out << m.text;
        return out;
    }
    // Puts the texts of all pages in one list. Each printed item stays a separate entry, so
    // contains() on it matches a whole item and not a part of one.
    static QStringList texts(zv::report::Report &r)
    {
        QStringList out;
        for (const auto &p : r.Pages())
            out << p.Texts();
        return out;
    }
    // Adds a row and gives its new key.
    Variant lookup(const QString &insert, const std::vector<Variant> &values)
    {
        exec(insert, values);
        // The table is the third word of the statement: "INSERT INTO tblCodes (Code, ..." gives
        // "tblCodes". It has to be parted from its neighbours by single spaces.
        const QString table = insert.section(QLatin1Char(' '), 2, 2);
        // Each table inserted into through this helper needs its key column here; for one not
        // listed the name would be empty and the query below invalid.
        const QMap<QString, QString> keys = {{"tblBuy", "Buy_ID"},         {"tblWrite", "Write_ID"},
                                             {"tblCodes", "Code_ID"},      {"tblBroker", "Broker_ID"},
                                             {"tblAccount", "Account_ID"}, {"tblSystem", "System_ID"},
                                             {"tblFinance", "Finance_ID"}, {"tblInstruments", "Instrument_ID"}};
        const QString key = keys.value(table);
        // The new row is taken to be the one with the highest key, which holds as long as keys
        // ascend.
        return scalar(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 DESC").arg(key, table));
    }

    // A closed lot (two brokers, finance entries) and a three-leg strategy.
    void MakeLots()
    {
        // The lookup rows come first, because the lots and the strategy refer to them by key. The
        // two brokers differ so that the report's entry and exit sides can be told apart.
        code = lookup("INSERT INTO tblCodes (Code, Company) VALUES (?, ?)", {Variant("BHP"), Variant("BHP Group")});
        entryBroker = lookup("INSERT INTO tblBroker (CompanyName) VALUES (?)", {Variant("Harbour Securities")});
        exitBroker = lookup("INSERT INTO tblBroker (CompanyName) VALUES (?)", {Variant("Quayside Trading")});
        account =
            lookup("INSERT INTO tblAccount (Accountname, Account_Type_ID) VALUES (?, 1)", {Variant("Main margin")});
        system = lookup("INSERT INTO tblSystem (SystemName) VALUES (?)", {Variant("Breakout")});
        finance = lookup(
            "INSERT INTO tblFinance (FinancerName, DaysInYear, Long_percent, Short_Percent) VALUES (?, 365, 8.95, 0)",
            {Variant("Coastal Lending")});
        instrument = lookup("INSERT INTO tblInstruments (Instrument) VALUES (?)", {Variant("Share")});
        option = lookup("INSERT INTO tblInstruments (Instrument, CallPut) VALUES (?, True)", {Variant("Option")});
        // The amounts agree with each other: 1000 at 41.25 is 41,250, and fees of 19.95 + 1.50 +
        // 2.15 = 23.60 make the cost 41,273.60. The sale brings 44,500 - 23.60 = 44,476.40, so the
        // profit is 3,202.80.
        lot = lookup("INSERT INTO tblBuy (Code_ID, Account_ID, Broker_ID, Broker_ID_out, System_ID, Finance_ID, "
                     "Instrument_ID, BuyDate, SoldDate, Opening_Qty, Opening_Price, Closing_Qty, Closing_Price, "
                     "BrokerageIn, OCHFees, GST, StampDutyIn, TotalCost, BrokerageOut, OCH_Out, GST_Out, "
                     "StampDutyOut, TotalSellPrice, ProfitLoss, TradeOpen, [Long]) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, False, True)",
                     {code,
                      account,
                      entryBroker,
                      exitBroker,
                      system,
                      finance,
                      instrument,
                      Variant(Date::FromYMD(2024, 3, 4)),
                      Variant(Date::FromYMD(2024, 5, 20)),
                      1000,
                      41.25,
                      1000,
                      44.5,
                      19.95,
                      1.5,
                      2.15,
                      0,
                      41273.6,
                      19.95,
                      1.5,
                      2.15,
                      0,
                      44476.4,
                      3202.8});
        // One number serves as the day of the month and as the count of finance days: 31 stands
        // for 31 March, 30 for 30 April. The amounts are plain sample values, which add up to
        // 199.49.
        for (const auto &[day, amount] : std::vector<std::pair<int, double>>{{31, 101.37}, {30, 98.12}})
            exec("INSERT INTO tblFinance_Log (Trade_ID, Finance_ID, Finance_Valid_Date, Trade_Qty, Trade_Price, "
                 "Total_Trade_Value, Finance_Rate, Finance_Days, Finance_Amount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {lot, finance, Variant(Date::FromYMD(2024, day == 31 ? 3 : 4, day)), 1000, 41.25, 41250, 8.95, day,
                  amount});

        strategy = lookup("INSERT INTO tblWrite (StrategyName, Code_ID, Write_Date, SharePrice, BrokerageTotal, "
                          "OCHFeesTotal) VALUES (?, ?, ?, ?, ?, ?)",
                          {Variant("BHP collar"), code, Variant(Date::FromYMD(2024, 4, 2)), 42.1, 59.85, 4.5});
        // The costs carry a sign: the short call brings in 850, so the three legs cost 42,100 -
        // 850 + 620 = 41,870 in total. Only the put has proceeds, and 80 - 620 gives its result of
        // -540.
        const struct {
            Variant instrument;
            bool isLong, isCall, isPut;
            double strike, qty, price, cost, proceeds, result;
        } legs[] = {{instrument, true, false, false, 0, 1000, 42.1, 42100, 0, 0},
                    {option, false, true, false, 45, 10, 0.85, -850, 0, 0},
                    {option, true, false, true, 39, 10, 0.62, 620, 80, -540}};
        // Short is written as the opposite of Long, so each leg has exactly one side. All legs
        // carry the strategy's key in Write_ID, and they remain open.
        for (const auto &l : legs)
            exec("INSERT INTO tblBuy (Code_ID, Account_ID, Broker_ID, Broker_ID_out, System_ID, Finance_ID, "
                 "Instrument_ID, Write_ID, BuyDate, [Long], Short, Call, Put, Strike, Opening_Qty, Opening_Price, "
                 "TotalCost, TotalSellPrice, ProfitLoss, TradeOpen) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, True)",
                 {code, account, entryBroker, entryBroker, system, finance, l.instrument, strategy,
                  Variant(Date::FromYMD(2024, 4, 2)), l.isLong, !l.isLong, l.isCall, l.isPut, l.strike, l.qty, l.price,
                  l.cost, l.proceeds, l.result});
    }

    mdiMain *main = nullptr;
    // Keys of the rows made by MakeLots; the tests pass lot or strategy as the parameter of the
    // report queries.
    Variant code, entryBroker, exitBroker, account, system, finance, instrument, option, lot, strategy;
};

TEST_F(ViewerTest, NoRowsSayOnlyThatEvenWithoutATemplate)
{
    // The second file does not exist, yet the message is the same, so the rows must be looked for
    // before the template is.
    for (const QString &file : {printreport::TradeSummaryFile, QStringLiteral("rptNowhere.rpt")}) {
        ui->Clear();
        ui->Reply(zv::ui::result::OK);
        // No row has the key -7.
        PrintReport(file, kOneLot, printreport::View, {Variant(-7)});
        EXPECT_EQ(messages(), QStringList{"No data availiable to view."}) << file.toStdString();
        // A report without rows must not become the current one.
        EXPECT_FALSE(CurrentReport) << file.toStdString();
        EXPECT_FALSE(viewer()) << file.toStdString();
    }
}

TEST_F(ViewerTest, AMissingTemplateTellsWhereToGetHelpAndKeepsTheCurrentReport)
{
    // Prepare makes a report current without showing it, which gives the failing call below
    // something to keep.
    PrintReport(printreport::TradeSummaryFile, printreport::TradeSummarySql(), printreport::Prepare, {lot});
    const auto kept = CurrentReport;
    ASSERT_TRUE(kept);
    ui->Reply(zv::ui::result::OK);
    // This time the query finds the lot, so the call gets past the check for rows and fails on the
    // template.
    PrintReport(QStringLiteral("rptNowhere.rpt"), kOneLot, printreport::View, {lot});
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text,
              "The report file was not found. Please check your installation. You may be required to re-install "
              "Zorvane\r\n\r\nIf your experience problems or need assistance please contact "
              "support@zorvanesoftware.com");
    EXPECT_EQ(ui->Messages()[0].footer, "support@zorvanesoftware.com");
    // The failed call must not replace or clear the current report, since File > Print works on
    // it.
    EXPECT_EQ(CurrentReport, kept);
    EXPECT_FALSE(viewer());
}

TEST_F(ViewerTest, ATemplateNotOursIsLoggedAndKeepsTheCurrentReport)
{
    PrintReport(printreport::TradeSummaryFile, printreport::TradeSummarySql(), printreport::Prepare, {lot});
    const auto kept = CurrentReport;
    const QString full = QFileInfo(reports() + printreport::TradeSummaryFile).absoluteFilePath();
    QFile original(full);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray text = original.readAll();
    // Three ways for a file not to be a usable template: other content, a real template cut in
    // half, and a real one whose first line alone is changed to format 2.
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {{"foreign", "PK\x03\x04 not a template"},
                 {"truncated", text.left(text.size() / 2)},
                 {"newer", QByteArray("zvreport 2\n") + text.mid(text.indexOf('\n') + 1)}};
    for (const auto &c : cases) {
        QFile bad(reports() + "rptBad.rpt");
        // The same file is rewritten for each case. Truncating removes the content before it, and
        // the close below writes the data out before PrintReport reads it.
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write(c.content);
        bad.close();
        ui->Clear();
        // The count is taken before each call, so exactly one new entry is required per bad
        // template.
        const qsizetype logged = zvtest::LoggedErrors().size();
        PrintReport(QStringLiteral("rptBad.rpt"), kOneLot, printreport::View, {lot});
        ASSERT_EQ(zvtest::LoggedErrors().size(), logged + 1) << c.name;
        // The entry names the routine and the error number, so the three cases are told apart from
        // a missing template.
        EXPECT_EQ(zvtest::LoggedErrors().last(),
                  capplog::Summary(capplog::Module, "modFunctions", "PrintReport", zv::report::err::BadTemplate))
            << c.name;
        EXPECT_EQ(CurrentReport, kept) << c.name;
        EXPECT_FALSE(viewer()) << c.name;
    }
}

TEST_F(ViewerTest, PreparingPassesTheDisplaySettingsAsPlainTextAndShowsNothing)
{
    const struct {
        const char *dateFormat;
        short decimals;
        const char *decimalsText;
        const char *price;
    } cases[] = {{"dd/MM/yyyy", 4, "4", "41.2500"}, {"yyyy-MM-dd", 2, "2", "41.25"}};
    for (const auto &c : cases) {
        // The globals are changed before the report is made, as it takes them over while being
        // prepared; each round therefore prepares a new one.
        DateFormat = QString::fromLatin1(c.dateFormat);
        Decimals = c.decimals;
        PrintReport(printreport::TradeSummaryFile, printreport::TradeSummarySql(), printreport::Prepare, {lot});
        ASSERT_TRUE(CurrentReport);
        // The settings reach the template as formula texts, so the number of decimals is compared
        // as "4" and not as a number.
        EXPECT_EQ(CurrentReport->FormulaText("DateFormat"), DateFormat);
        EXPECT_EQ(CurrentReport->FormulaText("decimals"), c.decimalsText);
        // The same price of 41.25 prints as "41.2500" with four decimals and as "41.25" with two.
        EXPECT_TRUE(texts(*CurrentReport).contains(c.price)) << c.price;
        EXPECT_TRUE(texts(*CurrentReport).contains(zv::FormatPicture(Date::FromYMD(2024, 3, 4), DateFormat)));
    }
    // Preparing raises no dialog of any kind, not even a message.
    EXPECT_TRUE(ui->Requests().empty());
    EXPECT_FALSE(viewer());
}

TEST_F(ViewerTest, TheViewerKeepsFilePrintUsableWhileOpenAlsoWhenClosedMinimised)
{
    for (const bool minimised : {false, true}) {
        // Item 8 of the File menu prints the current report. In the second round this also shows
        // that the first viewer left it disabled.
        EXPECT_FALSE(main->mnuFile[8]->isEnabled());
        PrintReport(printreport::TradeSummaryFile, printreport::TradeSummarySql(), printreport::View, {lot});
        frmViewer *v = viewer();
        ASSERT_TRUE(v);
        EXPECT_EQ(v->property("Tag").toString(), "ReportViewer");
        EXPECT_EQ(v->TopBar->Caption(), "Report Viewer");
        EXPECT_TRUE(v->TopBar->EnablePrint());
        EXPECT_FALSE(v->TopBar->EnableDisplay());
        EXPECT_EQ(v->rptViewer->ReportSource(), CurrentReport);
        // It opens at the page's real size.
        EXPECT_EQ(v->rptViewer->Zoom(), 100);
        EXPECT_EQ(v->rptViewer->CurrentPage(), 1);
        EXPECT_TRUE(v->isVisible());
        EXPECT_TRUE(main->mnuFile[8]->isEnabled());
        QWidget *frame = modWindows::PlacementFrame(v);
        // A minimised window is closed in a different state from a normal one, and the menu item
        // has to be disabled either way.
        if (minimised)
            frame->showMinimized();
        // Closes the frame as its close box would, instead of unloading the form directly.
        frame->close();
        // The viewer is deleted through the event loop, so the deletion is delivered before asking
        // whether it is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(viewer()) << minimised;
        EXPECT_FALSE(main->mnuFile[8]->isEnabled()) << minimised;
    }
}

TEST_F(ViewerTest, OneViewerTakesEachNewReportAndComesBackFromMinimised)
{
    PrintReport(printreport::TradeSummaryFile, printreport::TradeSummarySql(), printreport::View, {lot});
    frmViewer *first = viewer();
    ASSERT_TRUE(first);
    // Minimised on purpose, so that the next report has to bring the window back as well as fill
    // it.
    modWindows::PlacementFrame(first)->showMinimized();
    PrintReport(printreport::StrategySummaryFile, printreport::StrategySummarySql(), printreport::View, {strategy});
    // The same object, not merely another viewer: the second report replaces the first in the
    // window already open.
    EXPECT_EQ(viewer(), first);
    EXPECT_EQ(first->rptViewer->ReportSource(), CurrentReport);
    EXPECT_EQ(CurrentReport->FileName(), QFileInfo(reports() + printreport::StrategySummaryFile).absoluteFilePath());
    // A report loaded into a window left minimised would go unseen.
    EXPECT_FALSE(modWindows::PlacementFrame(first)->isMinimized());
}

TEST_F(ViewerTest, TheViewerFollowsItsWindowBelowTheTitleStrip)
{
    PrintReport(printreport::TradeSummaryFile, printreport::TradeSummarySql(), printreport::View, {lot});
    frmViewer *v = viewer();
    ASSERT_TRUE(v);
    v->resize(600, 400);
    // The integer division drops the rest: 50 twips at 15 to the pixel give 3.
    const int gap = 50 / 15; // 3 pixels
    const int top = ctlTopBar::HeightTwips / 15 + gap;
    // The Close button stands at the bottom right, a gap from the bottom and two from the right edge; the
    // viewer ends a gap above it.
    const QRect close = v->cmdClose->geometry();
    // QRect::bottom and QRect::right give the last pixel inside, one less than the edge. In 600 by
    // 400 the button therefore ends at row 396 and column 593.
    EXPECT_EQ(close.bottom() + 1 + gap, 400);
    EXPECT_EQ(close.right() + 1 + 2 * gap, 600);
    // The viewer starts a gap below the strip and takes the full width. Its height is what remains
    // down to a gap above the button.
    EXPECT_EQ(v->rptViewer->geometry(), QRect(0, top, 600, close.top() - gap - top));
    const QRect before = v->rptViewer->geometry();
    // One pixel less than the viewer's top leaves no height for it. The layout is then skipped and
    // the last good geometry stays.
    v->resize(300, top - 1);
    EXPECT_EQ(v->rptViewer->geometry(), before);
}

TEST_F(ViewerTest, ExportWritesTheChosenFileAndTellsOnlyOfAFailedWrite)
{
    PrintReport(printreport::TradeSummaryFile, printreport::TradeSummarySql(), printreport::View, {lot});
    frmViewer *v = viewer();
    ASSERT_TRUE(v);

    // A cancelled file dialog ends the export without a word, since the user chose it.
    ui->Push(Reply::Cancel());
    v->ctlTopBar_Exportreport();
    EXPECT_TRUE(ui->Messages().empty());

    const QString csv = env->file("trade.csv");
    // The number is the file type picked in the dialog. In these tests 1 goes with .pdf, 2 with
    // .csv and 3 with .html.
    ui->Push(Reply::File(csv, 2));
    v->ctlTopBar_Exportreport();
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(content.startsWith("Date,Quantity,Price,Trade value,Rate %,Days,Amount\r\n")) << content.toStdString();
    // A value that holds a comma is quoted, as "$41,250.00" is, while $101.37 stands bare. Lines
    // end with CR and LF.
    EXPECT_TRUE(content.contains("31/03/2024,1000,41.2500,\"$41,250.00\",8.95,31,$101.37\r\n"))
        << content.toStdString();

    // The folder does not exist, so the file cannot be created and the write fails.
    ui->Push(Reply::File(env->file("no such folder/trade.pdf"), 1));
    ui->Reply(zv::ui::result::OK);
    v->ctlTopBar_Exportreport();
    EXPECT_EQ(messages(), QStringList{"Error exporting report."});
    // A failed export leaves the viewer open, so the user can try again elsewhere.
    EXPECT_EQ(viewer(), v);
}

// The viewer's print and export keys work on the report it shows.
TEST_F(ViewerTest, PrintAndExportByKey)
{
    PrintReport(printreport::TradeSummaryFile, printreport::TradeSummarySql(), printreport::View, {lot});
    frmViewer *v = viewer();
    ASSERT_TRUE(v);
    // Keyboard focus exists only in an active window, and the keys below are sent to whatever
    // holds it.
    QApplication::setActiveWindow(v->window());
    v->rptViewer->setFocus();
    // The viewer may hand the focus on to a widget inside it, so the actual holder is asked for
    // and only checked to lie within the form.
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && v->isAncestorOf(focus));

    const QString csv = env->file("by key.csv");
    // The reply is queued first, because the dialog is raised while the key is handled.
    ui->Push(Reply::File(csv, 2));
    QTest::keyClick(focus, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QFileInfo(csv).size() > 0);

    zv::ui::PrinterSettings pdf;
    // With an output file set, the print goes to a PDF and needs no printer.
    pdf.outputFile = env->file("by key.pdf");
    ui->Push(Reply::Printer(pdf));
    // Answers the message that follows a successful print to a file.
    ui->Reply(zv::ui::result::OK);
    QTest::keyClick(focus, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_GT(QFileInfo(pdf.outputFile).size(), 0);
}

TEST_F(ViewerTest, ExportAndPrintModesGoStraightToTheirOutput)
{
    const QString html = env->file("strategy.html");
    // The save dialog is the only request expected; with the file chosen, the export runs without
    // a viewer.
    ui->Push(Reply::File(html, 3));
    PrintReport(printreport::StrategySummaryFile, printreport::StrategySummarySql(), printreport::Export, {strategy});
    ASSERT_EQ(ui->Requests().size(), 1u);
    EXPECT_EQ(ui->Requests()[0].kind, RequestKind::Save);
    EXPECT_TRUE(QFileInfo::exists(html));
    EXPECT_FALSE(viewer());

    // Printing asks nothing and goes to the default printer; without one the user is told that, not
    // that the portfolio cannot be written (the logger's reading of the number).
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a real printer is installed";
    // Clears the requests of the export, so that the counts below are those of the print.
    ui->Clear();
    ui->Reply(zv::ui::result::OK);
    const qsizetype logged = zvtest::LoggedErrors().size();
    PrintReport(printreport::StrategySummaryFile, printreport::StrategySummarySql(), printreport::Print, {strategy});
    // One request, and it is the message: no print dialog comes before it in this mode.
    ASSERT_EQ(ui->Requests().size(), 1u);
    EXPECT_EQ(ui->Requests()[0].kind, RequestKind::Message);
    // Which of the two texts appears depends on the system, so either is accepted.
    EXPECT_TRUE(ui->Requests()[0].text.startsWith("The printer could not be started.") ||
                ui->Requests()[0].text.startsWith("There is no printer to print on."))
        << ui->Requests()[0].text.toStdString();
    ASSERT_EQ(zvtest::LoggedErrors().size(), logged + 1);
    EXPECT_EQ(zvtest::LoggedErrors().last(),
              capplog::Summary(capplog::Module, "modFunctions", "PrintReport", zv::report::err::PrintFailed));
    // The report was laid out before the print failed, so it is the current one and can still be
    // printed in another way.
    EXPECT_EQ(CurrentReport->FileName(), QFileInfo(reports() + printreport::StrategySummaryFile).absoluteFilePath());
}

TEST_F(ViewerTest, FilePrintAndPrintSetupWorkOnTheCurrentReport)
{
    PrintReport(printreport::TradeSummaryFile, printreport::TradeSummarySql(), printreport::View, {lot});
    ASSERT_TRUE(CurrentReport);
    // The report's own printer is turned to a PDF file, so that File > Print can run to its end
    // without a device.
    CurrentReport->Printer().setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = env->file("printed.pdf");
    CurrentReport->Printer().setOutputFileName(pdf);
    // An accepted dialog with no settings of its own leaves the output file set above in place.
    ui->Push(Reply::Printer());
    ui->Reply(zv::ui::result::OK);
    main->mnuFile[8]->trigger();
    // The print dialog first, then the message that tells where the file went.
    ASSERT_EQ(ui->Requests().size(), 2u);
    EXPECT_EQ(ui->Requests()[0].kind, RequestKind::Print);
    // The path is shown with the separators of the platform, so the expected text is converted in
    // the same way.
    EXPECT_EQ(ui->Requests()[1].text, "Saved to " + QDir::toNativeSeparators(pdf));
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);

    ui->Clear();
    ui->Push(Reply::Cancel());
    // The next item opens the printer setup. It is cancelled here, and no second request may
    // follow.
    main->mnuFile[9]->trigger();
    ASSERT_EQ(ui->Requests().size(), 1u);
    EXPECT_EQ(ui->Requests()[0].kind, RequestKind::PrintSetup);
    EXPECT_TRUE(main->mnuFile[8]->text().startsWith("Print ("));
}

TEST_F(ViewerTest, AFailedPrintIsFollowedByAWorkingPdfPrintFromTheViewer)
{
    PrintReport(printreport::TradeSummaryFile, printreport::TradeSummarySql(), printreport::View, {lot});
    ASSERT_TRUE(CurrentReport && viewer());
    // A printer that cannot start: File > Print fails and says how to print without one.
    CurrentReport->Printer().setOutputFileName(env->file("no such folder/printed.pdf"));
    ui->Push(Reply::Printer());
    ui->Reply(zv::ui::result::OK);
    const qsizetype logged = zvtest::LoggedErrors().size();
    main->mnuFile[8]->trigger();
    // The print dialog and then the failure message; that message has to mention PDF as a way to
    // print without a printer.
    ASSERT_EQ(ui->Requests().size(), 2u);
    EXPECT_TRUE(ui->Requests()[1].text.startsWith("The printer could not be started."));
    EXPECT_TRUE(ui->Requests()[1].text.contains("PDF")) << ui->Requests()[1].text.toStdString();
    EXPECT_EQ(zvtest::LoggedErrors().size(), logged + 1);

    // The viewer's Print to a PDF file then works on the same report.
    zv::ui::PrinterSettings pdf;
    // The chosen settings name a writable file, which must take the place of the unusable one left
    // in the report's printer.
    pdf.outputFile = env->file("printed.pdf");
    ui->Push(Reply::Printer(pdf));
    ui->Reply(zv::ui::result::OK);
    viewer()->ctlTopBar_Printreport();
    EXPECT_GT(QFileInfo(pdf.outputFile).size(), 0);
    // Still the one entry from the failure: the second print adds none, so the error state did not
    // stick.
    EXPECT_EQ(zvtest::LoggedErrors().size(), logged + 1);
}

// A print to PDF under way keeps its folder among the settings until it is over; a start removes the work
// files that prints stopped midway left in the folders kept, and forgets a folder once none of a running
// program is left there (or it is gone).
TEST_F(ViewerTest, AStartClearsTheWorkFilesOfAPrintToPdfStoppedMidway)
{
    const QString section = QStringLiteral("Print Work Folders");
    // Three kept folders for three outcomes: one holding an abandoned work file, one with a work
    // file in use, and one that is never created.
    const QString stopped = env->file("stopped/"), running = env->file("running/"), gone = env->file("gone/");
    for (const QString &folder : {stopped, running})
        ASSERT_TRUE(QDir().mkpath(folder));
    // 2,147,483,647 is beyond any process id the system gives; the parent of the test runs.
    const QString dead = stopped + ".report.pdf.2147483647.part";
    const QString alive = running + QStringLiteral(".report.pdf.%1.part").arg(::getppid());
    for (const QString &file : {dead, alive}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Settings().SaveSetting(section, "a", stopped);
    Settings().SaveSetting(section, "b", running);
    Settings().SaveSetting(section, "c", gone);

    // Clears up the kept folders and also begins to keep the folders of later prints, which the
    // second half of this test relies on.
    printreport::WatchPrintWorkFiles();
    EXPECT_FALSE(QFile::exists(dead));
    EXPECT_TRUE(QFile::exists(alive));
    // The first folder is forgotten because its only work file was removed, the third because it
    // does not exist. The second stays while its file is in use.
    EXPECT_EQ(Settings().GetAllSettings(section), (QList<QPair<QString, QString>>{{"b", running}}));

    PrintReport(printreport::TradeSummaryFile, printreport::TradeSummarySql(), printreport::Prepare, {lot});
    ASSERT_TRUE(CurrentReport);
    const QString pdf = env->file("printed.pdf");
    CurrentReport->Printer().setOutputFormat(QPrinter::PdfFormat);
    CurrentReport->Printer().setOutputFileName(pdf);
    QStringList keptMidway;
    // The folder is in the settings only during the print, so it has to be read from inside it.
    // The first report of the printing phase takes the copy, and the check for an empty list keeps
    // later ones from adding to it. Returning true lets the print go on.
    CurrentReport->SetProgress([&](const QString &what, int, int) {
        if (what == QStringLiteral("Printing the pages") && keptMidway.isEmpty())
            for (const auto &kept : Settings().GetAllSettings(section))
                keptMidway << kept.second;
        return true;
    });
    ui->Reply(zv::ui::result::OK); // "Saved to ..."
    EXPECT_TRUE(CurrentReport->PrintOut(false));
    // The callback refers to local variables of this test, while the report outlives them, so it
    // is removed as soon as the print is done.
    CurrentReport->SetProgress({});
    // Takes away the hook for work folders, so that prints in later tests leave the settings
    // alone.
    zv::report::SetWorkFolderHook({});
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    // The order in which the settings give their entries does not matter here. Sorted, the
    // environment's folder comes before "running/" inside it, since it is the beginning of that
    // path.
    keptMidway.sort();
    EXPECT_EQ(keptMidway, (QStringList{QFileInfo(pdf).absolutePath() + "/", running}));
    // With the print over, its own folder is forgotten again and only the one still in use is
    // left.
    EXPECT_EQ(Settings().GetAllSettings(section), (QList<QPair<QString, QString>>{{"b", running}}));
}

TEST_F(ViewerTest, TheTradeSummaryShowsBothSidesTheResultAndTheFinanceCosts)
{
    PrintReport(printreport::TradeSummaryFile, printreport::TradeSummarySql(), printreport::View, {lot});
    ASSERT_TRUE(CurrentReport);
    const QStringList all = texts(*CurrentReport);
    // These come from the lot, the rows it refers to and its two finance entries. "$199.49" is
    // stored nowhere: the report has to add 101.37 and 98.12 to get it.
    for (const char *expected : {"Trade Summary",
                                 "BHP",
                                 "BHP Group",
                                 "Share",
                                 "Main margin",
                                 "Breakout",
                                 "Harbour Securities",
                                 "Quayside Trading",
                                 "Coastal Lending",
                                 "04/03/2024",
                                 "20/05/2024",
                                 "41.2500",
                                 "44.5000",
                                 "$41,273.60",
                                 "$44,476.40",
                                 "$3,202.80",
                                 "$19.95",
                                 "$2.15",
                                 "31/03/2024",
                                 "30/04/2024",
                                 "$101.37",
                                 "$98.12",
                                 "$199.49",
                                 "Page 1 of 1"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected << "\n" << all.join('|').toStdString();
    // A picture of the viewer is saved only when the variable names a folder; the checks do not
    // depend on it.
    if (const QByteArray shots = qgetenv("ZV_SCREENSHOTS"); !shots.isEmpty())
        modWindows::PlacementFrame(viewer())->grab().save(QString::fromLocal8Bit(shots) + "/rptViewTrade.png");
}

TEST_F(ViewerTest, TheStrategySummaryListsEachLegWithItsSideAndTheTotals)
{
    PrintReport(printreport::StrategySummaryFile, printreport::StrategySummarySql(), printreport::View, {strategy});
    ASSERT_TRUE(CurrentReport);
    const std::vector<QStringList> rows = CurrentReport->DetailRows();
    // One row for each leg of the strategy. The count is asserted because the rows are indexed
    // below.
    ASSERT_EQ(rows.size(), 3u);
    const QStringList all = texts(*CurrentReport);
    // "$41,870.00" is a sum over the legs, 42,100 - 850 + 620, so it shows that the negative cost
    // of the short leg is taken off. "$59.85" and "$4.50" come from the strategy's own row.
    for (const char *expected : {"Strategy Summary", "BHP collar", "BHP Group", "02/04/2024", "Main margin",
                                 "$41,870.00", "$80.00", "-$540.00", "$59.85", "$4.50"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected << "\n" << all.join('|').toStdString();
    // The third column holds the side. It is compared in order, so the legs must appear as they
    // were inserted.
    const QStringList sides = {rows[0][2], rows[1][2], rows[2][2]};
    EXPECT_EQ(sides, QStringList({"Long", "Short", "Long"}));
    if (const QByteArray shots = qgetenv("ZV_SCREENSHOTS"); !shots.isEmpty())
        modWindows::PlacementFrame(viewer())->grab().save(QString::fromLocal8Bit(shots) + "/rptViewStratgey.png");
}

} // namespace

TEST_F(ViewerTest, TheReportPopupRunsTheOpenCataloguesCommands)
{
    // Without a catalogue open nothing happens.
    for (QAction *item : main->mnuPrint->actions())
        item->trigger();
    // A menu action with no catalogue to act on must stay silent and raise no message.
    EXPECT_TRUE(ui->Requests().empty());

    // Entering itself in the form registry is enough to be found; the window need not be shown.
    auto *catalogue = new FakeCatalogue;
    const QList<QAction *> items = main->mnuPrint->actions();
    ASSERT_EQ(items.size(), 5);
    for (QAction *item : items)
        item->trigger();
    // Five items are triggered but three calls are recorded, so the other two run none of these
    // commands, and no item runs one twice.
    EXPECT_EQ(catalogue->calls, QStringList({"Display", "Print", "Export"}));
    Forms::Unload(catalogue);
}

// A long report's progress window has the keyboard while the report is laid out; the viewer is shown the
// moment it goes, before the main window is active again. Then active, the main window keeps the viewer on
// top: the Display button of the window the report was asked from does not bring that window back over it.
TEST_F(ViewerTest, TheViewerShownAsALongLayoutsProgressGoesStaysInFront)
{
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    auto *catalogue = new FakeCatalogue;
    auto *display = new QPushButton(QStringLiteral("Display"), catalogue);
    modWindows::Dock(catalogue);
    modWindows::ShowInFront(catalogue);
    // Gives the catalogue's button the focus, because a main window made active again may return
    // the focus to the control that had it before.
    display->setFocus();
    ASSERT_TRUE(display->hasFocus());

    // As the report's progress window comes and goes.
    auto *progress = new QProgressDialog(QApplication::activeWindow());
    // An application-modal window takes the activation from the main window, as the progress of a
    // long layout does.
    progress->setWindowModality(Qt::ApplicationModal);
    progress->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(progress));
    // No events are processed between this and PrintReport, so the viewer is opened while the main
    // window is not active yet. That is the moment under test.
    delete progress;
    PrintReport(printreport::TradeSummaryFile, printreport::TradeSummarySql(), printreport::View, {lot});
    // Activation now returns to the main window, the step at which the old focus could lift the
    // catalogue over the viewer.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    QCoreApplication::processEvents();

    frmViewer *v = viewer();
    ASSERT_TRUE(v);
    QWidget *frame = modWindows::PlacementFrame(v);
    EXPECT_EQ(main->Area()->activeSubWindow(), frame);
    // In stacking order the last sub-window is the topmost. Active and topmost are checked
    // separately, as one does not prove the other.
    EXPECT_EQ(main->Area()->subWindowList(QMdiArea::StackingOrder).last(), frame);
    // If the button had taken the focus back, a key press would go to a window behind the viewer.
    EXPECT_FALSE(display->hasFocus());
    Forms::Unload(catalogue);
}

#include "test_frmViewer.moc"

TEST_F(ViewerTest, CloseEscapeAndCtrlF4CloseTheViewerByKeys)
{
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    const struct {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool onClose; // the focus on the Close button, else on the report's pages
    } cases[] = {
        {"Enter on Close", Qt::Key_Return, Qt::NoModifier, true},
        {"Space on Close", Qt::Key_Space, Qt::NoModifier, true},
        {"Escape on the pages", Qt::Key_Escape, Qt::NoModifier, false},
        {"Escape on Close", Qt::Key_Escape, Qt::NoModifier, true},
        {"Ctrl+F4 on the pages", Qt::Key_F4, Qt::ControlModifier, false},
        {"Ctrl+F4 on Close", Qt::Key_F4, Qt::ControlModifier, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The case before has closed the viewer, so each one shows the report again.
        PrintReport(printreport::TradeSummaryFile, printreport::TradeSummarySql(), printreport::View, {lot});
        frmViewer *v = viewer();
        ASSERT_TRUE(v);
        EXPECT_EQ(v->cmdClose->text(), "&Close");
        EXPECT_TRUE(v->cmdClose->isVisible());
        EXPECT_TRUE(main->mnuFile[8]->isEnabled());
        // The pages are found by their object name, as the scrolling widget lies inside the
        // viewer. The cast gives both branches one type.
        QWidget *focus =
            c.onClose ? static_cast<QWidget *>(v->cmdClose) : v->rptViewer->findChild<QWidget *>("scrPages");
        ASSERT_TRUE(focus);
        focus->setFocus(Qt::TabFocusReason);
        // The key is sent straight to this widget, so without the check a control that refuses the
        // focus would go unnoticed.
        ASSERT_EQ(QApplication::focusWidget(), focus);
        QTest::keyClick(focus, c.key, c.modifiers);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(viewer());
        EXPECT_FALSE(main->mnuFile[8]->isEnabled()); // closed as its close box closes it
    }
}
