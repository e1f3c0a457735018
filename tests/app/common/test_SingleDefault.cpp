/*
 * Saves rows of tblSystem through SaveSingleDefault and reads the table back to check which rows
 * are marked default. Each test starts from three systems, with Trend as the default. The callback
 * passed in sets only the name; the default mark and the key of a new row are left to the
 * function. Failed writes and a transaction already begun by the caller are covered as well.
 */
#include "Portfolio.h"
#include "common/SingleDefault.h"
#include "db/Recordset.h"

#include <gtest/gtest.h>

namespace {

const SingleDefaultTable kSystems{QStringLiteral("tblSystem"), QStringLiteral("PrimaryKey"),
                                  QStringLiteral("System_ID"), QStringLiteral("Default")};

class SingleDefaultTest : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        for (const char *name : {"Breakout", "Trend", "Swing"})
            exec("INSERT INTO tblSystem (SystemName, Active, [Default]) VALUES (?, True, ?)",
                 {QString::fromLatin1(name), QString::fromLatin1(name) == QLatin1String("Trend")});
    }
    std::int32_t id(const char *name)
    {
        return zv::CLng(scalar("SELECT System_ID FROM tblSystem WHERE SystemName = ?", {QString::fromLatin1(name)}));
    }
    // The names of the rows marked default.
    QStringList defaults()
    {
        QStringList out;
        zv::db::Recordset rs;
        rs.Open("SELECT SystemName FROM tblSystem WHERE [Default] = True ORDER BY System_ID", db(), {});
        for (; !rs.Eof(); rs.MoveNext())
            out << zv::CStr(rs("SystemName"));
        return out;
    }
    // The callback holds its own copy of the name, so it may outlive the argument it was made
    // from.
    static std::function<void(zv::db::Recordset &)> named(const QString &name)
    {
        return [name](zv::db::Recordset &rs) { rs.SetValue("SystemName", name); };
    }
};

} // namespace

TEST_F(SingleDefaultTest, TheSavedDefaultIsTheOnlyOne)
{
    const struct {
        const char *row; // null: a new row
        std::int32_t key; // used when `row` is null (0, or a key no row holds)
        const char *name;
        bool asDefault;
        QStringList after;
    } cases[] = {
        {nullptr, 0, "Scalp", true, {"Scalp"}},     {"Breakout", 0, "Breakout 2", true, {"Breakout 2"}},
        {"Breakout 2", 0, "Breakout 3", false, {}}, // the default saved with No: none left
        {"Swing", 0, "Swing", false, {}},           {nullptr, 9999, "Unknown key", true, {"Unknown key"}},
    };
    // The cases share one table and each builds on the last: "Breakout 2" exists only because the
    // case before renamed Breakout, so their order matters.
    for (const auto &c : cases) {
        // Looked up before the save, which may change the name the row is found by.
        const std::int32_t key = c.row ? id(c.row) : c.key;
        const qint64 before = count("tblSystem");
        const std::int32_t saved = SaveSingleDefault(db(), kSystems, key, c.asDefault, named(c.name));
        EXPECT_EQ(defaults(), c.after) << c.name;
        EXPECT_EQ(saved, id(c.name)) << c.name;
        if (c.row) {
            EXPECT_EQ(saved, key) << c.name;
            EXPECT_EQ(count("tblSystem"), before) << c.name;
        } else {
            EXPECT_EQ(count("tblSystem"), before + 1) << c.name;
            // A key that no row holds, such as 9999, is not taken over: the new row gets a key of
            // its own.
            EXPECT_NE(saved, key) << c.name;
        }
    }
}

TEST_F(SingleDefaultTest, AFailedWriteLeavesTheFormerDefault)
{
    // Too long for the name column, so the write itself fails.
    const QString tooLong(101, QLatin1Char('x'));
    // Key 0 fails while adding a row, the other while changing one.
    for (std::int32_t key : {0, id("Swing")}) {
        EXPECT_THROW(SaveSingleDefault(db(), kSystems, key, true, named(tooLong)), zv::Error);
        EXPECT_EQ(defaults(), QStringList{"Trend"});
        EXPECT_EQ(count("tblSystem"), 3);
        // The failed save must leave no transaction open behind it.
        EXPECT_EQ(db().TransactionLevel(), 0);
    }
}

TEST_F(SingleDefaultTest, JoinsTheCallersTransactionAndLeavesItToTheCaller)
{
    db().BeginTrans();
    SaveSingleDefault(db(), kSystems, id("Swing"), true, named("Swing"));
    // Still 1, so the save has not committed the caller's work, and the rollback can bring Trend
    // back as the default.
    EXPECT_EQ(db().TransactionLevel(), 1);
    db().RollbackTrans();
    EXPECT_EQ(defaults(), QStringList{"Trend"});
}
