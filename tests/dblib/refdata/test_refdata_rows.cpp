// The reference rows as data: they fit the portfolio schema, and the current set is the base set
// with the later upgrade steps applied.
#include "refdata/RefData.h"
#include "schema/SchemaDefs.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace refdata;

namespace {

int CountOf(const QList<TableRows> &tables, const QString &table)
{
    for (const auto &t : tables)
        if (t.table == table)
            return int(t.rows.size());
    return -1;
}

const TableRows &Find(const QList<TableRows> &tables, const QString &table)
{
    for (const auto &t : tables)
        if (t.table == table)
            return t;
    throw std::runtime_error("no table " + table.toStdString());
}

void ExpectFitsSchema(const QList<TableRows> &tables)
{
    for (const auto &t : tables) {
        SCOPED_TRACE(t.table.toStdString());
        // Every column but an AutoNumber key is set, each once: the only key written is the exchange id.
        QSet<QString> expected;
        for (const auto &c : schema::ColumnsOf(t.table))
            if (c.rule != schema::Rule::AutoNumber)
                expected.insert(QString(c.name).toLower());
        QSet<QString> written;
        for (const auto &c : t.columns)
            written.insert(c.toLower());
        EXPECT_EQ(written, expected);
        EXPECT_EQ(written.size(), t.columns.size());

        for (const auto &row : t.rows) {
            ASSERT_EQ(row.size(), t.columns.size());
            for (int i = 0; i < row.size(); ++i) {
                const schema::ColumnDef *c = schema::FindColumn(t.table, t.columns[i]);
                ASSERT_NE(c, nullptr) << t.columns[i].toStdString();
                SCOPED_TRACE(c->name);
                const zv::Variant &v = row[i];
                switch (c->kind) {
                case schema::Kind::Text:
                    ASSERT_EQ(v.Type(), zv::VarType::String);
                    EXPECT_LE(v.AsString().size(), c->size);
                    break;
                case schema::Kind::YesNo: EXPECT_EQ(v.Type(), zv::VarType::Boolean); break;
                case schema::Kind::Long: EXPECT_EQ(v.Type(), zv::VarType::Long); break;
                case schema::Kind::Double: EXPECT_EQ(v.Type(), zv::VarType::Double); break;
                default: ADD_FAILURE() << "no reference row writes this kind";
                }
            }
        }
    }
}

} // namespace

TEST(RefDataRows, BaseAndCurrentRowsFitTheSchema)
{
    ExpectFitsSchema(BaseTables());
    ExpectFitsSchema(CurrentTables());
}

TEST(RefDataRows, RowCountsPerTable)
{
    struct Case {
        const char *table;
        int base;
        int current;
    };
    const Case cases[] = {
        {"tblType_Dividend", 4, 4}, {"tblAccount", 1, 1},           {"tblFinance", 1, 1},
        {"tblInstruments", 9, 9},   {"tblReports", 20, 22},         {"tblSector", 23, 24},
        {"tblSystem", 1, 1},        {"tblType_Account", 4, 4},      {"tblType_Dividend_Status", 2, 2},
        {"tblType_Income", 2, 2},   {"tblType_Payment_Type", 2, 2}, {"tblType_Transaction", 13, 13},
        {"tblExchanges", 51, 58},
    };
    const auto base = BaseTables();
    const auto current = CurrentTables();
    ASSERT_EQ(base.size(), 13);
    int total = 0;
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(cases[i].table);
        // The write order is part of the contract: it fixes the AutoNumber ids and where a failure stops.
        EXPECT_EQ(base[i].table, cases[i].table);
        EXPECT_EQ(current[i].table, cases[i].table);
        EXPECT_EQ(CountOf(base, cases[i].table), cases[i].base);
        EXPECT_EQ(CountOf(current, cases[i].table), cases[i].current);
        EXPECT_EQ(base[i].emptyFirst, base[i].table == "tblReports");
        total += cases[i].base;
    }
    EXPECT_EQ(total, 133);
}

TEST(RefDataRows, CurrentSetAppliesTheUpgradeSteps)
{
    const auto base = BaseTables();
    const auto current = CurrentTables();

    // Future (id 5) gains the multiplier flag; the base set has it on Option only.
    const auto &instB = Find(base, "tblInstruments");
    const auto &instC = Find(current, "tblInstruments");
    const int mult = int(instB.columns.indexOf("Multipler"));
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(instB.rows[i][mult].AsBool(), i == 0) << i;
        EXPECT_EQ(instC.rows[i][mult].AsBool(), i == 0 || i == 4) << i;
    }

    // Report "22" is rewritten where it stands; "27" and "28" follow the base rows.
    const auto &repB = Find(base, "tblReports");
    const auto &repC = Find(current, "tblReports");
    const int key = int(repC.columns.indexOf("Key"));
    const int file = int(repC.columns.indexOf("ReportName"));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(repC.rows[i][key].AsString(), repB.rows[i][key].AsString());
    EXPECT_EQ(repB.rows[16][key].AsString(), "22");
    EXPECT_EQ(repB.rows[16][file].AsString(), "rptTradingCosts.rpt");
    EXPECT_EQ(repC.rows[16][file].AsString(), "rptTradingCostsOpenAndClosed.rpt");
    EXPECT_EQ(repC.rows[20][key].AsString(), "27");
    EXPECT_EQ(repC.rows[21][key].AsString(), "28");
    EXPECT_EQ(repC.rows[21][repC.columns.indexOf("ShowName")].AsString(), "Profit && Loss by Strategy");

    // Exchanges run 1 to 58 without a gap; codes are unique except the empty one of the indices row.
    const auto &exC = Find(current, "tblExchanges");
    QSet<QString> codes;
    for (int i = 0; i < exC.rows.size(); ++i) {
        EXPECT_EQ(exC.rows[i][0].AsLong(), i + 1);
        const QString code = exC.rows[i][exC.columns.indexOf("ExchangeCode")].AsString();
        if (!code.isEmpty()) {
            EXPECT_FALSE(codes.contains(code)) << code.toStdString();
        }
        codes.insert(code);
    }
    EXPECT_EQ(Find(current, "tblSector").rows.last()[0].AsString(), "Indices");
}
