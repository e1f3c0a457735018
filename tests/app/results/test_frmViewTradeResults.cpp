#include "CLocale.h"
#include "ExportedGrid.h"
#include "QStringPrinter.h"
#include "TradeViewTest.h"
#include "Workbook.h"
#include "results/Register.h"
#include "results/frmViewTradeResults.h"

#include "common/faces/frmNotesFace.h"
#include "common/modLists.h"
#include "controls/datepicker/DatePicker.h"
#include "runtime/Regional.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

namespace {

class ViewResults : public zvtest::TradeViewTest {
protected:
    void SetUp() override
    {
        TradeViewTest::SetUp();
        results::Register();
    }
    frmViewTradeResults *OpenResults()
    {
        auto *view = dynamic_cast<frmViewTradeResults *>(Forms::LoadForm(frmViewTradeFace::Name));
        if (view)
            view->show();
        return view;
    }
    // The lot or dividend ids of the data rows, by the key column, total rows left out.
    static std::set<long> Ids(const zv::controls::Grid &grid, const char *key)
    {
        std::set<long> ids;
        const int col = grid.ColIndex(QString::fromLatin1(key));
        for (int r = 1; r < grid.Rows(); ++r)
            if (!grid.IsSubtotal(r))
                ids.insert(long(zv::Val(grid.TextMatrix(r, col))));
        return ids;
    }
};

TEST_F(ViewResults, EachListTabFillsItsRowsThroughTheView)
{
    frmViewTradeResults *view = OpenResults();
    ASSERT_NE(view, nullptr);
    zv::controls::Grid &grid = *view->grdOptions();
    const struct {
        const char *tab;
        const char *key;
        std::set<long> ids;
    } cases[] = {
        // A tab change sets the month list to the current month, June 2024.
        {"1I", "39", {l1, l2, l5}},
        {"3I", "39", {l1, l5}},
        {"5I", "0", {l2}},
        {"7I", "0", {d1}},
    };
    for (const auto &c : cases) {
        ClickTab(view, c.tab);
        EXPECT_EQ(Ids(grid, c.key), c.ids) << c.tab;
        EXPECT_TRUE(grid.IsSubtotal(grid.Rows() - 1)) << c.tab;
        EXPECT_FALSE(view->blnBuilding());
    }
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
}

// The notes window as the view reaches it: by name, each opening recorded.
class NotesStandIn : public QWidget {
    Q_OBJECT
public:
    NotesStandIn() { Forms::Enter(this, frmNotesFace::Name); }
    Q_INVOKABLE void ResetEntry() {}
    Q_INVOKABLE void Update(int ID, bool blnIsNotes) { opened.push_back({ID, blnIsNotes}); }
    static inline std::vector<std::pair<int, bool>> opened;
};

TEST_F(ViewResults, TheNotesButtonOfARowOpensThatLotsNotes)
{
    Forms::registerForm(frmNotesFace::Name, [] { return new NotesStandIn; });
    frmViewTradeResults *view = OpenResults();
    ASSERT_NE(view, nullptr);
    view->resize(1200, 600);
    zv::controls::Grid &grid = *view->grdOptions();
    const struct {
        const char *tab, *button, *id;
    } cases[] = {{"1I", "29", "39"}, {"5I", "22", "0"}};
    for (const auto &c : cases) {
        ClickTab(view, c.tab);
        NotesStandIn::opened.clear();
        const int col = grid.ColIndex(QString::fromLatin1(c.button));
        ASSERT_GE(col, 0) << c.tab;
        ASSERT_FALSE(grid.CellPicture(1, col).isNull()) << c.tab;
        grid.SetLeftCol(col);
        QApplication::processEvents();
        QTableView *table = grid.View();
        const QRect cell = table->visualRect(table->model()->index(1 - grid.FixedRows(), col - grid.FixedCols()));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        const int lot = int(zv::Val(grid.TextMatrix(1, grid.ColIndex(QString::fromLatin1(c.id)))));
        const std::vector<std::pair<int, bool>> expected = {{lot, true}};
        EXPECT_EQ(NotesStandIn::opened, expected) << c.tab;
    }
    Forms::UnloadAll();
    Drain();
    Forms::unregisterForm(frmNotesFace::Name);
}

TEST_F(ViewResults, StrategiesTabTotalsEachStrategy)
{
    frmViewTradeResults *view = OpenResults();
    ASSERT_NE(view, nullptr);
    ClickTab(view, "2I");
    zv::controls::Grid &grid = *view->grdOptions();
    // June's strategy with its one leg, its subtotal, then the grand total.
    EXPECT_EQ(Ids(grid, "39"), (std::set<long>{l1}));
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_TRUE(grid.IsSubtotal(2));
    EXPECT_EQ(grid.TextMatrix(2, grid.ColIndex("8")), "0");
    EXPECT_EQ(grid.CellBackColor(2, grid.ColIndex("8")), results::colour::Strategy);
    EXPECT_TRUE(grid.IsSubtotal(3));
    if (qEnvironmentVariableIsSet("ZV_SHOTS")) {
        view->resize(1400, 600);
        view->grab().save(qEnvironmentVariable("ZV_SHOTS") + "/strategies.png");
        ClickTab(view, "1I");
        view->chkGroup->setChecked(true);
        view->chkGroup_Click();
        view->grab().save(qEnvironmentVariable("ZV_SHOTS") + "/all_grouped.png");
    }
}

// The strategies in their own order, each one's legs together in the order they were entered, however
// the legs lie among the lots.
TEST_F(ViewResults, StrategiesListEachOnesLegsTogetherInTheOrderEntered)
{
    using zv::Variant;
    const Variant june = scalar(QStringLiteral("SELECT Write_ID FROM tblWrite WHERE StrategyName = 'June spread'"));
    const Variant may = scalar(QStringLiteral("SELECT Write_ID FROM tblWrite WHERE StrategyName = 'May spread'"));
    ASSERT_LT(zv::CLng(june), zv::CLng(may));
    exec("UPDATE tblWrite SET Write_Date = ?", {Variant(zv::Date::FromYMD(2024, 6, 4))});
    exec("UPDATE tblBuy SET Write_ID = ? WHERE Buy_ID = ?", {may, Variant(int(l1))});
    exec("UPDATE tblBuy SET Write_ID = ? WHERE Buy_ID = ?", {june, Variant(int(l3))});
    frmViewTradeResults *view = OpenResults();
    ASSERT_NE(view, nullptr);
    ClickTab(view, "2I");
    const zv::controls::Grid &grid = *view->grdOptions();
    std::vector<long> rows; // the lots, 0 for a total row
    for (int r = 1; r < grid.Rows(); ++r)
        rows.push_back(grid.IsSubtotal(r) ? 0 : long(zv::Val(grid.TextMatrix(r, grid.ColIndex("39")))));
    EXPECT_EQ(rows, (std::vector<long>{l3, 0, l1, l4, 0, 0}));
}

// A lot entered last but bought earlier stands among the days it was bought on; lots of one day stand in
// the order they were entered. The grand total says "Month Totals" for one calendar month only.
TEST_F(ViewResults, LotListsGoByOpeningDayThenEntryAndTotalTheirPeriod)
{
    using zv::Variant;
    const long instrument =
        long(zv::CLng(scalar(QStringLiteral("SELECT Instrument_ID FROM tblBuy WHERE Buy_ID = ?"), {Variant(int(l1))})));
    const auto lot = [&](const zv::Date &bought) {
        return Insert("tblBuy", "Buy_ID",
                      QStringLiteral("INSERT INTO tblBuy (Code_ID, BuyDate, TradeOpen, Instrument_ID) VALUES (?, ?, "
                                     "True, ?)"),
                      {Variant(int(cba)), Variant(bought), Variant(int(instrument))});
    };
    const long backDated = lot(zv::Date::FromYMD(2024, 5, 25));
    const long sameDay = lot(zv::Date::FromYMD(2024, 6, 5)); // the day of l1
    frmViewTradeResults *view = OpenResults();
    ASSERT_NE(view, nullptr);
    const zv::controls::Grid &grid = *view->grdOptions();
    const auto rows = [&] {
        std::vector<long> lots;
        for (int r = 1; r < grid.Rows(); ++r)
            if (!grid.IsSubtotal(r))
                lots.push_back(long(zv::Val(grid.TextMatrix(r, grid.ColIndex("39")))));
        return lots;
    };
    const auto totals = [&] {
        const int last = grid.Rows() - 1;
        for (int c = 0; c < grid.Cols(); ++c)
            if (grid.TextMatrix(last, c).contains("Total"))
                return grid.TextMatrix(last, c);
        return QString();
    };
    // All Trades: Nov 2023, 20 May, 25 May, 1 June, 5 June twice, 10 June.
    view->setBlnClick(true);
    ClickTab(view, "1I");
    EXPECT_EQ(rows(), (std::vector<long>{l4, l3, backDated, l5, l1, sameDay, l2}));
    EXPECT_EQ(totals(), "Totals");
    view->setBlnClick(true);
    ClickTab(view, "3I");
    EXPECT_EQ(rows(), (std::vector<long>{l3, backDated, l5, l1, sameDay}));
    SetComboIndex(view->cmbMonth, 2); // May 2024
    EXPECT_EQ(rows(), (std::vector<long>{l3, backDated}));
    EXPECT_EQ(totals(), "Month Totals");
    view->dtEndDate->SetValue(zv::Date::FromYMD(2024, 6, 30));
    emit view->dtEndDate->CloseUp();
    EXPECT_EQ(rows(), (std::vector<long>{l3, backDated, l5, l1, sameDay}));
    EXPECT_EQ(totals(), "Totals");
}

// A save elsewhere rebuilds the tab: the lot the user was on stays selected, at its place on screen, though
// a new lot sorts in above it; in the group view its group is unfolded to show it.
TEST_F(ViewResults, TheSelectedLotStaysSelectedAndInPlaceAfterARebuild)
{
    using zv::Variant;
    AppRegistry->SaveSetting("Settings", "SortCol", "1"); // by the code, ascending
    AppRegistry->SaveSetting("Settings", "Sort", "1");
    const Variant instrument = scalar(QStringLiteral("SELECT Instrument_ID FROM tblBuy WHERE Buy_ID = ?"), {int(l1)});
    const auto lot = [&](long code) {
        return Insert("tblBuy", "Buy_ID",
                      QStringLiteral("INSERT INTO tblBuy (Code_ID, BuyDate, TradeOpen, Instrument_ID) VALUES (?, ?, "
                                     "True, ?)"),
                      {Variant(int(code)), Variant(zv::Date::FromYMD(2024, 6, 3)), instrument});
    };
    std::vector<long> lots;
    for (int i = 0; i < 60; ++i)
        lots.push_back(lot(cba));
    frmViewTradeResults *view = OpenResults();
    ASSERT_NE(view, nullptr);
    view->resize(900, 420);
    Drain();
    zv::controls::Grid &grid = *view->grdOptions();
    const auto rowOf = [&](long id) {
        for (int r = 1; r < grid.Rows(); ++r)
            if (!grid.IsSubtotal(r) && long(zv::Val(grid.TextMatrix(r, grid.ColIndex("39")))) == id)
                return r;
        return -1;
    };
    const auto rebuild = [&] {
        view->tabStrip_TabClick(view->tabStrip->SelectedTab(), 1, 0, 0, 0);
        Drain();
    };
    const long chosen = lots[30];
    const int before = rowOf(chosen);
    ASSERT_GT(before, 10);
    grid.SetTopRow(before - 4);
    grid.Select(before, 3);
    Drain();
    const int top = grid.TopRow();
    ASSERT_EQ(before - top, 4);

    const long code =
        Insert("tblCodes", "Code_ID", QStringLiteral("INSERT INTO tblCodes (Code, exchange_ID) VALUES (?, ?)"),
               {Variant("AAA"), scalar(QStringLiteral("SELECT First(Exchange_ID) FROM tblExchanges"))});
    lot(code); // sorts first
    rebuild();
    EXPECT_EQ(rowOf(chosen), before + 1);
    EXPECT_EQ(grid.Row(), before + 1);
    EXPECT_EQ(grid.TopRow(), top + 1); // the same four rows above it on screen
    EXPECT_TRUE(grid.RowIsVisible(grid.Row()));

    // Grouped: every group starts folded, but the group of the lot the user was on opens to show it.
    view->chkGroup->click();
    Drain();
    const int grouped = rowOf(chosen);
    ASSERT_GT(grouped, 0);
    for (int r = grouped; r < grid.Rows(); ++r)
        if (grid.IsSubtotal(r)) {
            grid.SetIsCollapsed(r, zv::controls::outlineExpanded);
            break;
        }
    grid.Select(grouped, 3);
    rebuild();
    EXPECT_EQ(grid.Row(), rowOf(chosen));
    EXPECT_TRUE(grid.RowIsVisible(grid.Row()));
    EXPECT_TRUE(grid.Row() >= grid.TopRow() && grid.Row() <= grid.BottomRow());
    view->chkGroup->click();
    Drain();

    // Closed meanwhile, the lot is no longer an open position: nothing of it is selected.
    grid.Select(rowOf(chosen), 3);
    exec(QStringLiteral("UPDATE tblBuy SET TradeOpen = False WHERE Buy_ID = ?"), {int(chosen)});
    rebuild();
    EXPECT_EQ(rowOf(chosen), -1);
    EXPECT_EQ(grid.Row(), 0);
}

// The workbook holds the lots as a spreadsheet should: whole figures behind the rounded prices, the
// totalled amounts as shown, dates as dates, every column of the grid once, the record column too when
// the editor shows it.
TEST_F(ViewResults, TheExportWritesWholeFiguresDatesAndEachShownColumnOnce)
{
    Decimals = 2;
    using zv::Variant;
    exec("UPDATE tblBuy SET Long = True, Opening_Price = 39.6396, Opening_Qty = 1000, TotalCost = 39639.6 "
         "WHERE Buy_ID = ?",
         {Variant(int(l1))});
    exec("UPDATE tblBuy SET Closing_Price = 12.3456 WHERE Buy_ID = ?", {Variant(int(l2))});
    exec("UPDATE tblDividend SET TotalDividend = 75.125 WHERE Dividend_ID = ?", {Variant(int(d1))});
    frmViewTradeResults *view = OpenResults();
    ASSERT_NE(view, nullptr);
    ClickTab(view, "6I");
    view->optLayout[0]->click();
    view->lstCols->setCurrentRow(0); // "Trade #", the record column
    view->btnAdd->click();
    // Reopened, the view reads the layout back from its file.
    Forms::UnloadAll();
    Drain();
    view = OpenResults();
    const zv::controls::Grid &grid = *view->grdOptions();
    PortfolioPath = path;

    // "A1" for column 0, row 1; "AP" is column 41.
    auto ref = [](int col, int row) {
        QString letters(QChar('A' + col % 26));
        if (col >= 26)
            letters.prepend(QChar('A' + col / 26 - 1));
        return letters + QString::number(row);
    };
    const QString currency = "\"$\"#,##0.00;-\"$\"#,##0.00";
    const struct {
        const char *tab;
        const char *keyHeading; // the row: the one where this column reads `key`
        QString key;
        const char *heading;
        QString value, format;
    } cells[] = {
        {"1I", "Trade #", QString::number(l1), "(A) Opening Price", "39.6396", currency},
        {"1I", "Trade #", QString::number(l1), "Open Date", "45448", "dd/mm/yyyy"}, // 5 June 2024
        {"1I", "Trade #", QString::number(l1), "(B) Qty", "1000", "#,##0"},
        {"5I", "Code", "CBA", "Closing Price", "12.3456", currency},
        {"5I", "Code", "CBA", "Close Date", "45455", "dd/mm/yyyy"},
        // A column the totals row adds up goes out as shown, so the sheet's total is the sum of its cells.
        {"7I", "Code", "BHP", "Net Amount", "75.13", currency},
        {"7I", "Code", "BHP", "Date", "45446", "dd/mm/yyyy"},
    };
    for (const auto &cell : cells) {
        SCOPED_TRACE(std::string(cell.tab) + " " + cell.heading);
        ClickTab(view, cell.tab);
        const QString file = env->file(QString("%1.xlsx").arg(cell.tab));
        QFile::remove(file);
        ui->Push(zv::ui::Reply::File(file)).Reply(zv::ui::result::No);
        view->ctlTopBar_Exportreport();
        const auto sheet = zvtest::ReadSheet(file);
        ASSERT_FALSE(sheet.empty());
        const bool trades = QLatin1String(cell.tab) == QLatin1String("1I");
        QStringList headings, shown;
        for (int c = 0; c < grid.Cols(); ++c)
            // The record column shown beside the trade number it repeats is written once, as the latter.
            if (!grid.ColHidden(c) && !(trades && grid.ColKey(c) == "0"))
                shown << grid.TextMatrix(0, c);
        for (int c = 0; sheet.count(ref(c, 1)); ++c)
            headings << sheet.at(ref(c, 1)).value;
        EXPECT_EQ(headings, shown); // each shown column once
        if (trades) {
            EXPECT_FALSE(grid.ColHidden(grid.ColIndex("0")));
            EXPECT_EQ(headings.count("Trade #"), 1);
        }

        int row = 0;
        const int keyCol = int(headings.lastIndexOf(cell.keyHeading));
        for (int r = 2; keyCol >= 0 && sheet.count(ref(keyCol, r)); ++r)
            if (sheet.at(ref(keyCol, r)).value == cell.key)
                row = r;
        ASSERT_GT(row, 0);
        const int col = int(headings.indexOf(cell.heading));
        ASSERT_GE(col, 0);
        const zvtest::SheetCell &got = sheet.at(ref(col, row));
        EXPECT_EQ(got.type, "n");
        EXPECT_EQ(got.value, cell.value);
        EXPECT_EQ(got.format, cell.format);
    }
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
}

// A trader under a decimal-comma locale exports each tab: the workbook holds every figure as a number in the
// file's own form (the process's C library is in the user's locale, as Qt leaves it at start-up, and the
// regional settings loaded at start-up put its numbers back), so a spreadsheet reads the cents and adds up
// each total row to the total shown.
TEST_F(ViewResults, EachTabsExportReadsAsShownInEveryLocale)
{
    Decimals = 2;
    using zv::Variant;
    // Two open longs of 1,000 at 39.32 and at 617.28, a closed lot sold at 12.35 and two dividends.
    exec("UPDATE tblBuy SET Long = True, Opening_Price = 39.32, Opening_Qty = 1000, TotalCost = 39320, "
         "BrokerageIn = 29.95 WHERE Buy_ID = ?",
         {Variant(int(l1))});
    exec("UPDATE tblBuy SET Long = True, Opening_Price = 617.28, Opening_Qty = 1000, TotalCost = 617280, "
         "BrokerageIn = 19.95 WHERE Buy_ID = ?",
         {Variant(int(l5))});
    exec("UPDATE tblBuy SET Long = True, Opening_Price = 10, Opening_Qty = 100, TotalCost = 1000, Closing_Price = "
         "12.35, Closing_Qty = 100, TotalSellPrice = 1235, ProfitLoss = 235 WHERE Buy_ID = ?",
         {Variant(int(l2))});
    exec("UPDATE tblDividend SET TotalDividend = 75.125 WHERE Dividend_ID = ?", {Variant(int(d1))});
    PortfolioPath = path;
    struct Restore {
        ~Restore() { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
    } restore;
    for (const char *locale : {"de_DE.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(locale);
        zvtest::CLocale user(QString::fromLatin1(locale));
        if (!user.Available())
            GTEST_SKIP() << locale << " is not generated and localedef cannot build it";
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QString::fromLatin1(locale)));
        CurrencySymbol = zv::RegionalSettings::Current().currencySymbol;
        frmViewTradeResults *view = OpenResults();
        ASSERT_NE(view, nullptr);
        const zv::controls::Grid &grid = *view->grdOptions();
        for (const char *tab : {"1I", "2I", "3I", "5I", "7I", "4I"}) {
            SCOPED_TRACE(tab);
            ClickTab(view, tab);
            const QString file = env->file(QString("%1.xlsx").arg(tab));
            QFile::remove(file);
            ui->Push(zv::ui::Reply::File(file)).Reply(zv::ui::result::No);
            view->ctlTopBar_Exportreport();
            const auto sheet = zvtest::ReadSheet(file);
            ASSERT_FALSE(sheet.empty());
            EXPECT_EQ(zvtest::SheetDisagreements(sheet, grid), QStringList());
            if (QLatin1String(tab) != QLatin1String("1I"))
                continue;
            // The month's totals: -617,280 - 39,320 - 1,000 opening value, 19.95 + 29.95 brokerage, 235 profit.
            std::map<QString, int> col;
            for (int c = 0; sheet.count(zvtest::CellRef(c, 1)); ++c)
                col[sheet.at(zvtest::CellRef(c, 1)).value] = c;
            int totals = 0;
            for (int r = 2; sheet.count(zvtest::CellRef(0, r)); ++r)
                if (sheet.at(zvtest::CellRef(0, r)).value == "Month Totals")
                    totals = r;
            ASSERT_GT(totals, 0);
            const QString profit = QStringLiteral("P & L ") + CurrencySymbol;
            for (const auto &[heading, figure] :
                 {std::pair<QString, const char *>{"Total Opening Value A*B*C", "-657600"},
                  {"Brokerage Open", "49.9"},
                  {profit, "235"}}) {
                ASSERT_TRUE(col.count(heading)) << heading.toStdString();
                EXPECT_EQ(sheet.at(zvtest::CellRef(col[heading], totals)).value, figure) << heading.toStdString();
            }
        }
        Forms::UnloadAll();
        Drain();
    }
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
}

// A price far down the list, past the rows whose texts size a new layout, shows whole at the locale's
// length, also when the layout was laid out under another locale, where the price read "$12,345.6789", and
// is read back from its file.
TEST_F(ViewResults, AFigureFarDownShowsWholeAtTheLocalesLength)
{
    Decimals = 4;
    using zv::Variant;
    for (int day = 1; day <= 40; ++day)
        exec(
            "INSERT INTO tblBuy (Code_ID, BuyDate, TradeOpen, Instrument_ID, Long, Opening_Price, Opening_Qty, "
            "TotalCost) VALUES (?, ?, True, 1, True, ?, 100, ?)",
            {Variant(int(bhp)), Variant(zv::Date::FromYMD(2024, 6, 1 + (day - 1) % 28)), Variant(1.5), Variant(150.0)});
    const long far = Insert("tblBuy", "Buy_ID",
                            "INSERT INTO tblBuy (Code_ID, BuyDate, TradeOpen, Instrument_ID, Long, Opening_Price, "
                            "Opening_Qty, TotalCost) VALUES (?, ?, True, 1, True, 12345.6789, 100, 1234567.89)",
                            {Variant(int(bhp)), Variant(zv::Date::FromYMD(2024, 6, 29))});
    struct Restore {
        ~Restore() { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
    } restore;
    const auto farRow = [&](const zv::controls::Grid &grid) {
        for (int r = 1; r < grid.Rows(); ++r)
            if (grid.TextMatrix(r, grid.ColIndex("39")) == QString::number(far))
                return r;
        return -1;
    };
    const char *const keys[] = {"7", "10"}; // "(A) Opening Price", "Profit Target"
    const struct {
        const char *locale, *symbol, *price;
    } sessions[] = {{"C", "$", "$12,345.6789"}, {"de_CH", "CHF", "12’345.6789 CHF"}};
    for (const auto &session : sessions) {
        SCOPED_TRACE(session.locale);
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QString::fromLatin1(session.locale)));
        CurrencySymbol = QString::fromUtf8(session.symbol);
        frmViewTradeResults *view = OpenResults();
        ASSERT_NE(view, nullptr);
        ClickTab(view, "1I");
        const zv::controls::Grid &grid = *view->grdOptions();
        const int row = farRow(grid);
        ASSERT_GT(row, 31); // below the rows a new layout is sized by
        for (const char *key : keys) {
            SCOPED_TRACE(key);
            const int col = grid.ColIndex(key);
            const QString price = QString::fromUtf8(session.price);
            ASSERT_EQ(grid.TextMatrix(row, col), price);
            // The text, three pixels either side and the grid line.
            EXPECT_GE(grid.ColWidthPx(col), QFontMetrics(grid.CellFont(row, col)).horizontalAdvance(price) + 8);
        }
        // The layout is kept as the window closes.
        Forms::UnloadAll();
        Drain();
        ASSERT_TRUE(QFile::exists(LayoutPath("Trade")));
    }
}

// ---- the Results tab

class ViewMonth : public ViewResults {
protected:
    void SetUp() override
    {
        ViewResults::SetUp();
        Decimals = 2;
        using zv::Variant;
        // June 2024: an open long lot with a stop, a closed losing lot and an open short lot without a stop.
        exec("UPDATE tblBuy SET Long = True, Short = False, TotalCost = 10000, intStopLoss = 9, Opening_Qty = 1000, "
             "BrokerageIn = 20 WHERE Buy_ID = ?",
             {Variant(int(l1))});
        exec("UPDATE tblBuy SET Long = True, ProfitLoss = -150, BrokerageIn = 10, BrokerageOut = 10 WHERE Buy_ID = ?",
             {Variant(int(l2))});
        exec("UPDATE tblBuy SET Long = False, Short = True, Instrument_ID = 2, TotalCost = 2000, Opening_Qty = 1000, "
             "Opening_Price = 2 WHERE Buy_ID = ?",
             {Variant(int(l5))});
        exec("UPDATE tblBuy SET BrokerageIn = 500, ProfitLoss = 900 WHERE Buy_ID = ?", {Variant(int(l3))}); // May
        exec("UPDATE tblDividend SET Dividend_Status_ID = 1, TotalDividend = 75 WHERE Dividend_ID = ?",
             {Variant(int(d1))});
        const QString line =
            QStringLiteral("INSERT INTO tblLog (log_ID, Account_ID, Log_date, Balance) VALUES (?, ?, ?, ?)");
        // The same day's lines entered out of order: the key decides.
        exec(line, {Variant(2), Variant(int(alpha)), Variant(zv::Date::FromYMD(2024, 6, 2)), Variant(50000.0)});
        exec(line, {Variant(1), Variant(int(alpha)), Variant(zv::Date::FromYMD(2024, 6, 2)), Variant(49000.0)});
        exec(line, {Variant(3), Variant(int(alpha)), Variant(zv::Date::FromYMD(2024, 6, 28)), Variant(48000.0)});
        exec(line, {Variant(4), Variant(int(beta)), Variant(zv::Date::FromYMD(2024, 6, 3)), Variant(10000.0)});
        exec(line, {Variant(5), Variant(int(alpha)), Variant(zv::Date::FromYMD(2024, 5, 31)), Variant(47000.0)});
    }
    static QStringList Figures(const zv::controls::Grid &grid)
    {
        QStringList out;
        for (int r = 1; r < grid.Rows(); ++r)
            out << grid.TextMatrix(r, 1);
        return out;
    }
    static std::set<int> RedRows(const zv::controls::Grid &grid)
    {
        std::set<int> rows;
        for (int r = 1; r < grid.Rows(); ++r)
            if (grid.CellForeColor(r, 1) == results::colour::Red)
                rows.insert(r);
        return rows;
    }
};

TEST_F(ViewMonth, ResultsTabShowsThePeriodsFigures)
{
    frmViewTradeResults *view = OpenResults();
    ASSERT_NE(view, nullptr);
    ClickTab(view, "4I");
    zv::controls::Grid &grid = *view->grdOptions();
    ASSERT_EQ(grid.Rows(), 22);
    EXPECT_EQ(grid.TextMatrix(0, 0).toStdString(), "Account balance and fees for June");
    // Cash: 47,000 at the end of May opens (Beta has no line before June); 48,000 + 10,000 closes,
    // the fees of 40 already out of the ledger; heat 1,000 + 2,000 of 58,000.
    const QStringList june = {"$47,000.00", "-$40.00",   "$0.00",         "$0.00",       "$75.00",   "$0.00",
                              "$58,000.00", "$0.00",     "$58,000.00",    "Profit/loss", "-$150.00", "$0.00",
                              "$0.00",      "-$150.00",  "Open Exposure", "$0.00",       "$0.00",    "$2,000.00",
                              "$2,000.00",  "$3,000.00", "5.172%"};
    EXPECT_EQ(Figures(grid), june);
    EXPECT_EQ(grid.TextDisplay(20, 1), "$3,000.00"); // shown in the currency form of the other rows
    EXPECT_EQ(RedRows(grid), (std::set<int>{2, 11, 14}));
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();

    if (qEnvironmentVariableIsSet("ZV_SHOTS")) {
        view->resize(1000, 620);
        view->grab().save(qEnvironmentVariable("ZV_SHOTS") + "/results.png");
        ClickTab(view, "5I");
        view->grab().save(qEnvironmentVariable("ZV_SHOTS") + "/reconcile.png");
    }
}

// The account list chooses the ledger, the dividends and the lots; the system list the dividends and the
// lots (the ledger keeps no system). Alpha opens at 47,000 and closes at 48,000, Beta at 10,000; the
// dividend of 75 is Alpha's, with no system.
TEST_F(ViewMonth, AccountAndSystemChooseTheirCashDividendsAndLots)
{
    frmViewTradeResults *view = OpenResults();
    ASSERT_NE(view, nullptr);
    const struct {
        const char *account, *system;
        const char *opening, *dividends, *fees, *cash, *realised, *heat;
    } table[] = {
        {"All Accounts", "All Systems", "$47,000.00", "$75.00", "-$40.00", "$58,000.00", "-$150.00", "$3,000.00"},
        {"Alpha", "All Systems", "$47,000.00", "$75.00", "-$20.00", "$48,000.00", "$0.00", "$1,000.00"},
        {"All Accounts", "Swing", "$47,000.00", "$0.00", "-$40.00", "$58,000.00", "-$150.00", "$1,000.00"},
        {"Beta", "Swing", "$0.00", "$0.00", "-$20.00", "$10,000.00", "-$150.00", "$0.00"},
        {"Alpha", "Trend", "$47,000.00", "$0.00", "$0.00", "$48,000.00", "$0.00", "$0.00"},
    };
    zv::controls::Grid &grid = *view->grdOptions();
    for (const auto &c : table) {
        view->cmbAccount->setCurrentIndex(IndexOfText(view->cmbAccount, c.account));
        view->cmbSystem->setCurrentIndex(IndexOfText(view->cmbSystem, c.system));
        ClickTab(view, "4I");
        SCOPED_TRACE(std::string(c.account) + "/" + c.system);
        EXPECT_EQ(grid.TextMatrix(1, 1), c.opening);
        EXPECT_EQ(grid.TextMatrix(5, 1), c.dividends);
        EXPECT_EQ(grid.TextMatrix(2, 1), c.fees);
        EXPECT_EQ(grid.TextMatrix(7, 1), c.cash);
        EXPECT_EQ(grid.TextMatrix(9, 1), c.cash); // nothing leveraged, nothing financed
        EXPECT_EQ(grid.TextMatrix(11, 1), c.realised);
        EXPECT_EQ(grid.TextMatrix(20, 1), c.heat);
    }
}

TEST_F(ViewMonth, AnEmptyPeriodShowsZerosAndNoHeat)
{
    exec("DELETE FROM tblBuy");
    exec("DELETE FROM tblLog");
    frmViewTradeResults *view = OpenResults();
    ASSERT_NE(view, nullptr);
    ClickTab(view, "4I");
    zv::controls::Grid &grid = *view->grdOptions();
    EXPECT_EQ(grid.TextMatrix(2, 1), "$0.00");
    EXPECT_EQ(grid.TextMatrix(7, 1), "$0.00");
    EXPECT_EQ(grid.TextMatrix(20, 1), "$0.00");
    EXPECT_EQ(grid.TextMatrix(21, 1), "---");
    EXPECT_EQ(grid.Cell(zv::controls::cpAlignment, 21, 1).toInt(), int(zv::controls::alignRightCenter));
    EXPECT_TRUE(RedRows(grid).empty());
}

TEST_F(ViewMonth, AnErrorLeavesTheZerosWithoutAHalfTotal)
{
    frmViewTradeResults *view = OpenResults();
    ASSERT_NE(view, nullptr);
    ClickTab(view, "4I");
    // The lots' statement fails after the cash and dividends are read.
    exec("DROP TABLE tblBuy");
    ClickTab(view, "4I");
    zv::controls::Grid &grid = *view->grdOptions();
    for (int r = 1; r < 20; ++r)
        EXPECT_EQ(grid.TextMatrix(r, 1), r == 10 || r == 15 ? grid.TextMatrix(r, 0) : QString("0")) << r;
    EXPECT_EQ(grid.TextMatrix(21, 1), "");
    EXPECT_TRUE(RedRows(grid).empty());
    const QStringList logged = zvtest::LoggedErrors();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains("MonthResults", Qt::CaseInsensitive)) << logged[0].toStdString();
}

} // namespace

#include "test_frmViewTradeResults.moc"
