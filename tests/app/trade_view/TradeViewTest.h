/*
 * Replaces the trade view's tab builders with ones that log what they were asked to build, so a
 * test can compare the log with known data. The fixture prepares the database, settings and layout
 * folder, registers the recording subclass under the window's usual name and inserts a small set
 * of lots and dividends. A test then opens the view by that name and clicks tabs or moves filters;
 * each builder call runs the view's current statement and appends one entry. Expected results are
 * written with the row ids the fixture keeps. Teardown unloads the forms before their registration
 * and the base fixture go away.
 */
#pragma once
// A real portfolio with lots over several dates, accounts, systems and strategies, and the trade view
// through a subclass whose builders list the ids each tab's statement returns.
#include "Portfolio.h"
#include "common/Globals.h"
#include "common/SettingsStore.h"
#include "common/faces/frmViewTradeFace.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "refdata/DefaultData.h"
#include "trade_view/frmViewTrade.h"

#include "controls/grid/Grid.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <algorithm>

namespace zvtest {

class RecordingView : public frmViewTrade {
public:
    struct Build {
        QString what; // "lots", "strategies", "reconcile", "income", "month"
        // Ascending, whatever order the statement returned; empty for "month", which runs no
        // statement.
        std::vector<long> ids;
        // Set only by the "month" build. The list builds leave both dates null, as their range
        // shows in the ids.
        QDate start, end;
        QString tag; // the grid's layout when the builder ran
    };
    // Grows by one entry per builder call and is not emptied here, so a test clears it just before
    // the action whose rebuilds it counts.
    std::vector<Build> builds;
    int rows = 0; // rows each list builder writes, for the scroll position
    QString wide; // the text each of those rows has in column 2
    std::vector<std::pair<int, QString>> keyed; // and the text each has in the column of a key
    QString total; // when set, a total row below them with this text in column 2

    // Lots and strategies share this builder; an argument of -1 marks the strategies call, and any
    // other value is logged as "lots".
    void ShowResults(int Strategies) override { Record(Strategies == -1 ? "strategies" : "lots", "Buy_ID"); }
    void ShowReconcile() override { Record("reconcile", "Buy_ID"); }
    void ShowIncome() override { Record("income", "Dividend_ID"); }
    void MonthResults(const QDate &start, const QDate &end) override
    {
        builds.push_back({QStringLiteral("month"), {}, start, end, grdOptions()->Tag()});
    }

private:
    // Runs the view's own SqlText with its bound values, so the ids show what the filters really
    // select. idField must be a column of that statement.
    void Record(const char *what, const char *idField)
    {
        Build b{QString::fromLatin1(what), {}, {}, {}, grdOptions()->Tag()};
        auto rs = OpenRS(SqlText, SqlValues());
        // A null or closed recordset leaves the ids empty instead of failing here.
        for (; rs && rs->IsOpen() && !rs->Eof(); rs->MoveNext())
            b.ids.push_back(long(zv::CLng(rs->Value(QString::fromLatin1(idField)))));
        CloseRS(rs);
        for (int r = 0; r < rows; ++r) {
            // Tabs separate the cells: the leading one leaves column 0 blank, so row 7 gets "7" in
            // column 1 and the wide text in column 2.
            grdOptions()->AddItem(QStringLiteral("\t%1\t%2").arg(r).arg(wide));
            for (const auto &[key, text] : keyed)
                grdOptions()->SetTextMatrix(grdOptions()->Rows() - 1, GetColByKey(QString::number(key)), text);
        }
        if (!total.isEmpty()) {
            // Two leading tabs skip columns 0 and 1, which puts the total in column 2.
            grdOptions()->AddItem(QStringLiteral("\t\t%1").arg(total));
            grdOptions()->SetIsSubtotal(grdOptions()->Rows() - 1, true);
        }
        // Sorted so that a test can compare with ids it has sorted too, without depending on the
        // statement's order.
        std::sort(b.ids.begin(), b.ids.end());
        builds.push_back(b);
    }
};

class TradeViewTest : public PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        // Must come before AddLots, which takes its exchange, instrument, account type and
        // dividend types from these default rows.
        refdata::AddDefaultData(db());
        ProgramState::ResetPortfolioSettings();
        TaxName = QStringLiteral("GST");
        CurrencySymbol = QStringLiteral("$");
        DateFormat = QStringLiteral("dd/MM/yyyy");
        // The trailing slash matters: "Layouts" is appended to this path directly, here and in
        // LayoutPath.
        WorkingPath = env->file(QStringLiteral("work")) + QStringLiteral("/");
        QDir().mkpath(WorkingPath + QStringLiteral("Layouts"));
        // "1" keeps the opening hint from showing. A test that wants the hint saves "0" before it
        // opens the view.
        AppRegistry->SaveSetting(QStringLiteral("Messages"), QStringLiteral("ViewTrades"), QStringLiteral("1"));
        // From here on, loading the form by name yields a RecordingView, which the unchecked cast
        // in Open relies on.
        Forms::registerForm(frmViewTradeFace::Name, [] { return new RecordingView; });
        AddLots();
    }
    void TearDown() override
    {
        Forms::UnloadAll();
        // Deletes the unloaded forms now, while the settings and the base fixture's database still
        // exist.
        Drain();
        Forms::unregisterForm(frmViewTradeFace::Name);
        ProgramState::ResetPortfolioSettings();
        WorkingPath.clear();
        PortfolioTest::TearDown();
    }

    static void Drain()
    {
        // processEvents alone does not run deferred deletes posted at this loop level, so they are
        // sent explicitly. Further rounds catch events and deletes that the earlier ones post.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // Opens the view as the menu does: loaded by name and shown.
    RecordingView *Open()
    {
        auto *view = static_cast<RecordingView *>(Forms::LoadForm(frmViewTradeFace::Name));
        view->show();
        return view;
    }

    // Runs the insert and gives the new row's id (the table's last row).
    long Insert(const char *table, const char *id, const QString &sql, const std::vector<zv::Variant> &values)
    {
        exec(sql, values);
        // Relies on the row just inserted being the table's last. The table and column names are
        // spliced into the text, while the inserted values are bound.
        return long(zv::CLng(scalar(QStringLiteral("SELECT Last(%1) FROM %2").arg(id, table))));
    }

    // June 2024 is the current month (the tests' clock).
    void AddLots()
    {
        using zv::Date;
        using zv::Variant;
        const Variant exchange = scalar(QStringLiteral("SELECT First(Exchange_ID) FROM tblExchanges"));
        const Variant instrument = scalar(QStringLiteral("SELECT First(Instrument_ID) FROM tblInstruments"));
        const Variant accountType = scalar(QStringLiteral("SELECT First(Account_Type_ID) FROM tblType_Account"));
        bhp = Insert("tblCodes", "Code_ID",
                     QStringLiteral("INSERT INTO tblCodes (Code, Company, exchange_ID) VALUES (?, ?, ?)"),
                     {Variant("BHP"), Variant("BHP Group"), exchange});
        cba = Insert("tblCodes", "Code_ID",
                     QStringLiteral("INSERT INTO tblCodes (Code, Company, exchange_ID) VALUES (?, ?, ?)"),
                     {Variant("CBA"), Variant("Commonwealth Bank"), exchange});
        const QString account =
            QStringLiteral("INSERT INTO tblAccount (Accountname, Account_Type_ID, Active) VALUES (?, ?, ?)");
        alpha = Insert("tblAccount", "Account_ID", account, {Variant("Alpha"), accountType, Variant(true)});
        beta = Insert("tblAccount", "Account_ID", account, {Variant("Beta"), accountType, Variant(true)});
        // Inactive, so the account list must leave it out; its id is not needed.
        Insert("tblAccount", "Account_ID", account, {Variant("Closed"), accountType, Variant(false)});
        const QString system = QStringLiteral("INSERT INTO tblSystem (SystemName, Active) VALUES (?, ?)");
        swing = Insert("tblSystem", "System_ID", system, {Variant("Swing"), Variant(true)});
        trend = Insert("tblSystem", "System_ID", system, {Variant("Trend"), Variant(true)});
        Insert("tblSystem", "System_ID", system, {Variant("Retired"), Variant(false)});
        const long broker = Insert("tblBroker", "Broker_ID",
                                   QStringLiteral("INSERT INTO tblBroker (CompanyName, Active) VALUES (?, ?)"),
                                   {Variant("Broker"), Variant(true)});
        const QString write =
            QStringLiteral("INSERT INTO tblWrite (Code_ID, StrategyName, Write_Date) VALUES (?, ?, ?)");
        const long w1 = Insert("tblWrite", "Write_ID", write,
                               {Variant(int(bhp)), Variant("June spread"), Variant(Date::FromYMD(2024, 6, 3))});
        const long w2 = Insert("tblWrite", "Write_ID", write,
                               {Variant(int(bhp)), Variant("May spread"), Variant(Date::FromYMD(2024, 5, 10))});
        // An id of 0 for account, system or strategy is stored as Null. The open flag and the sold
        // date are independent arguments, so each call must keep them consistent.
        auto lot = [&](long code, Date bought, bool open, long acc, long sys, long w, Variant sold) {
            return Insert("tblBuy", "Buy_ID",
                          QStringLiteral("INSERT INTO tblBuy (Code_ID, BuyDate, TradeOpen, Account_ID, System_ID, "
                                         "Write_ID, Instrument_ID, Broker_ID, Broker_ID_out, SoldDate) VALUES "
                                         "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {Variant(int(code)), Variant(bought), Variant(open),
                           acc ? Variant(int(acc)) : Variant::Null(), sys ? Variant(int(sys)) : Variant::Null(),
                           w ? Variant(int(w)) : Variant::Null(), instrument, Variant(int(broker)),
                           Variant(int(broker)), sold});
        };
        // Bought in June 2024: l1, l2 and l5. Still open: l1, l3 and l5. The two sets differ, so a
        // mix-up of the month and open filters shows.
        l1 = lot(bhp, Date::FromYMD(2024, 6, 5), true, alpha, swing, w1, Variant::Null());
        l2 = lot(cba, Date::FromYMD(2024, 6, 10), false, beta, swing, 0, Variant(Date::FromYMD(2024, 6, 12)));
        l3 = lot(bhp, Date::FromYMD(2024, 5, 20), true, alpha, trend, w2, Variant::Null());
        // Bought in November 2023 but sold, and its strategy dated, in May 2024, so it tells a
        // filter on the purchase date from one on the sale or strategy date.
        l4 = lot(cba, Date::FromYMD(2023, 11, 10), false, beta, trend, w2, Variant(Date::FromYMD(2024, 5, 1)));
        // Has no account, system or strategy, so it appears only while those filters are off and
        // is not listed under Strategies. Its date, 1 June, also checks that a month includes its
        // first day.
        l5 = lot(bhp, Date::FromYMD(2024, 6, 1), true, 0, 0, 0, Variant::Null());
        const Variant type = scalar(QStringLiteral("SELECT First(Dividend_Type_ID) FROM tblType_Dividend"));
        const Variant status = scalar(QStringLiteral("SELECT First(Dividend_Status_ID) FROM tblType_Dividend_Status"));
        const Variant payment = scalar(QStringLiteral("SELECT First(Payment_Type_ID) FROM tblType_Payment_Type"));
        const QString dividend =
            QStringLiteral("INSERT INTO tblDividend (Code_ID, Account_ID, Date_Paid, Dividend_Type_ID, "
                           "Dividend_Status_ID, Payment_Type_ID) VALUES (?, ?, ?, ?, ?, ?)");
        // One dividend falls in the current month and the other in December 2023, so a June filter
        // must return d1 alone.
        d1 =
            Insert("tblDividend", "Dividend_ID", dividend,
                   {Variant(int(bhp)), Variant(int(alpha)), Variant(Date::FromYMD(2024, 6, 3)), type, status, payment});
        d2 =
            Insert("tblDividend", "Dividend_ID", dividend,
                   {Variant(int(cba)), Variant(int(beta)), Variant(Date::FromYMD(2023, 12, 1)), type, status, payment});
    }

    // Clicks a tab as the user does: it becomes the selected one, then the rebuild runs.
    static void ClickTab(frmViewTrade *view, const char *key)
    {
        view->tabStrip->SetSelected(QString::fromLatin1(key));
        view->tabStrip_TabClick(view->tabStrip->SelectedTab(), 1, 0, 0, 0);
    }

    // Gives -1 when the text is not listed, which is how a test checks that an inactive entry is
    // absent.
    static int IndexOfText(const QComboBox *list, const QString &text) { return list->findText(text); }

    QString LayoutPath(const char *tag) const { return WorkingPath + QStringLiteral("Layouts/") + tag + ".zsf"; }

    // Row ids, filled by AddLots; 0 is never a filled value here, as lot() takes it to mean none.
    long bhp = 0, cba = 0, alpha = 0, beta = 0, swing = 0, trend = 0;
    long l1 = 0, l2 = 0, l3 = 0, l4 = 0, l5 = 0, d1 = 0, d2 = 0;
};

} // namespace zvtest
