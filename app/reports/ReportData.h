#pragma once
// What each report of the catalogue receives: from the catalogue window's state, the statement of the
// report's Key with its values bound, the texts of its formula fields and its title. The Key picks the
// statement, whatever template the catalogue row names.
#include "db/Connection.h"
#include "db/Recordset.h"
#include "runtime/Value.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace reports {

// One of the four filter lists as it stands: its index (0 is the "All ..." entry), the chosen row's
// id and the text shown.
struct ReportFilterChoice {
    int index = 0;
    std::int32_t id = 0;
    QString text;
};

// The catalogue window's state when a report is asked for.
struct ReportChoice {
    QString entryKey; // the entry's key: the catalogue Key followed by "I"
    bool allDates = false; // the period list on "All"
    zv::Date start; // the pickers' dates
    zv::Date end;
    bool dateShown = false; // the frames shown for the report
    bool codeShown = false;
    bool accountShown = false;
    bool systemShown = false;
    bool instrumentShown = false;
    ReportFilterChoice code, account, system, instrument;
    QString owner; // tblGlobal.Yourname, "" when Null
    QString company; // tblGlobal.CompanyName
    QString portfolioPath;
};

// A formula field's text, by position (from 1) or, when `name` is set, by name.
struct ReportFormula {
    int position = 0;
    QString name;
    QString text;
};

struct ReportData {
    enum class Kind {
        None, // a Key without a report: nothing to show, nothing said
        ReversedDates, // the "from" date after the "to" date while the date frame is shown
        Stored, // the template keeps its own rows ("NO SQL")
        Query, // `sql` with `params`
    };
    Kind kind = Kind::None;
    QString sql;
    std::vector<zv::Variant> params;
    std::vector<ReportFormula> formulas; // in the order they are set
    QString title; // empty: the template's
    // The statement gives lots whose opening or closing day lies in the period; the report takes
    // FeesBySide's rows of them, each side's fees on the day they were paid.
    bool feesBySide = false;
    bool allDates = false;
    zv::Date first, after; // the period's first day and the day after its last
    // Set: the rows are the lots held at the end of this day (today for the open positions), and the report
    // takes HeldRows' rows of them.
    QDate heldAt;
};

// Rows handed to a report apart from a statement: named columns and their values.
struct ReportRows {
    struct Column {
        QString name; // "BrokerageIn"
        QString qualified; // "tblBuy.BrokerageIn"; the name for a column of no table
    };
    std::vector<Column> columns;
    std::vector<std::vector<zv::Variant>> rows;
};

// The lots of `rs` as the costs report counts them: one row for the opening side when it was paid in
// the period (BuyDate) and one for the closing side (SoldDate), each with the other side's fees at 0.
// Every column of the lot stays; "PaidDate" is the side's day, "Bought" and "Sold" are 1 on the side
// they name and 0 on the other.
ReportRows FeesBySide(const ReportData &data, zv::db::Recordset &rs);
// The lots of `rs`, held at the end of data.heldAt, each with "HeldPrice", "HeldValue" and "HeldMargin":
// its price, value and margin then, as the Results tab values a period's end; Null while unpriced (and
// the margin of a lot without leverage). "Side" is "Long" or "Short"; "HeldCost" and "HeldValue" are
// negative for a short lot, so their sums net the sides and value - cost is the profit on either side.
ReportRows HeldRows(zv::db::Connection &db, const ReportData &data, zv::db::Recordset &rs);
// The rows the report takes in place of the statement's own (FeesBySide's or HeldRows'); none when it
// takes the statement's rows as they are. Leaves `rs` on its first row.
std::optional<ReportRows> WorkedRows(zv::db::Connection &db, const ReportData &data, zv::db::Recordset &rs);

// One row of the report catalogue (tblReports).
struct CatalogueRow {
    QString showName;
    QString reportName;
    QString description; // "" when Null
    int groupId = 0;
    QString key;
    bool hasDate = false, hasCode = false, hasAccount = false, hasInstrument = false, hasSystem = false;
};

// Every row, by Group_ID and then level; rows that tie keep the table's order.
std::vector<CatalogueRow> ReadCatalogue(zv::db::Connection &db);
// The first row whose Key is `key` written as a number, through the table's "Key" index.
std::optional<CatalogueRow> FindCatalogueRow(zv::db::Connection &db, int key);

// The catalogue Key at the front of an entry key ("23I" gives 23); 0 when there is none.
int EntryKeyNumber(const QString &entryKey);

enum class ReportFilter { Instrument, Account, System, Code };
// Whether the rows of report `key` carry the filter's column, so that its frame may be shown.
bool RowsCarry(int key, ReportFilter filter);

// Whether report `key` is of one day, the "to" date, so the window asks for that day alone.
bool AsksOneDay(int key);

// "Report period [start] to [end]", or "Report period [All dates]" for "All", with the code when its
// filter applies.
QString PeriodText(const ReportChoice &choice);

// The statement, bound values, formula texts and title for the choice. The filters apply when their
// frame is shown and their list is past its first entry, each a bound condition on the report's own
// rows; the period bounds the day column of the Key's rows with its last day whole.
ReportData SelectReportData(const ReportChoice &choice);

inline const QString &ReversedDatesMessage()
{
    static const QString t = QStringLiteral("The 'from' date needs to be on or before the 'to' date.");
    return t;
}
inline const QString &NoRowsMessage()
{
    static const QString t = QStringLiteral("The criteria you selected returned no data.");
    return t;
}

} // namespace reports
