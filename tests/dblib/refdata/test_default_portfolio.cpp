// The default portfolio: made by the tool as the build makes bin/Zvdata.zvd, and installed where the
// program looks for it, never over an existing file.
#include "DbHelpers.h"
#include "refdata/DefaultData.h"
#include "registry/Registry.h"
#include "schema/SchemaDefs.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

using zvtest::TempDir;

namespace {

const QString kTool = QStringLiteral(ZV_BIN_DIR "/zvmakedefault");

// What one run of the tool left behind. The tests tell three outcomes apart by exitCode: 0 for
// done, 1 for a refused or failed job, 2 for bad arguments. RunTool sets -1 itself when there was
// no normal exit.
struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

ToolRun RunTool(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kTool, args);
    // A run gets 30 seconds. After kill() the second wait lets the process end before p is
    // destroyed, and the -1 can't match an exit code that a test expects.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, "timed out"};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A file that can't be opened reads as empty. Comparing with bytes known to be non-empty therefore
// also fails when the file is missing.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void ExpectCurrentPortfolio(const QString &path)
{
    SCOPED_TRACE(path.toStdString());
    auto conn = testdb::OpenPortfolio(path);
    EXPECT_EQ(testdb::Count(*conn, "tblGlobal"), 1);
    // CLng turns the stored version into a number; the settings row test below expects the same
    // column to hold the text "47".
    EXPECT_EQ(zv::CLng(testdb::Scalar(*conn, "SELECT db_version FROM tblGlobal")), 47);
    EXPECT_EQ(testdb::Count(*conn, "tblExchanges"), 58);
    EXPECT_EQ(testdb::Count(*conn, "tblReports"), 22);
    EXPECT_EQ(testdb::Count(*conn, "tblSector"), 24);
}

} // namespace

TEST(DefaultPortfolio, HoldsTheCurrentRowsAndTheSettingsRow)
{
    TempDir dir;
    const QString path = dir.file("Zvdata.zvd");
    refdata::MakeDefaultPortfolio(path);
    auto conn = testdb::OpenPortfolio(path);

    const struct {
        const char *table;
        int rows;
    } counts[] = {
        {"tblType_Dividend", 4},
        {"tblAccount", 1},
        {"tblFinance", 1},
        {"tblInstruments", 9},
        {"tblReports", 22},
        {"tblSector", 24},
        {"tblSystem", 1},
        {"tblType_Account", 4},
        {"tblType_Dividend_Status", 2},
        {"tblType_Income", 2},
        {"tblType_Payment_Type", 2},
        {"tblType_Transaction", 13},
        {"tblExchanges", 58},
        {"tblGlobal", 1},
        {"tblBuy", 0},
        {"tblCodes", 0},
        {"tblLog", 0},
    };
    for (const auto &c : counts)
        EXPECT_EQ(testdb::Count(*conn, c.table), c.rows) << c.table;

    // What the upgrade steps after 37 leave behind.
    EXPECT_EQ(testdb::Scalar(*conn, "SELECT Multipler FROM tblInstruments WHERE Instrument_ID = ?", {5}),
              zv::Variant(true));
    // Sector ids come from the order of writing, so id 24 is the last of the 24 rows.
    EXPECT_EQ(testdb::Scalar(*conn, "SELECT Sector FROM tblSector WHERE Sector_ID = ?", {24}), zv::Variant("Indices"));
    EXPECT_EQ(testdb::Scalar(*conn, "SELECT ExchangeName FROM tblExchanges WHERE Exchange_ID = ?", {54}),
              zv::Variant("Commodities -  NYM"));
    EXPECT_EQ(testdb::Scalar(*conn, "SELECT ExchangePrefix FROM tblExchanges WHERE Exchange_ID = ?", {53}),
              zv::Variant("=X"));
    EXPECT_EQ(testdb::Scalar(*conn, "SELECT ExchangeCode FROM tblExchanges WHERE Exchange_ID = ?", {58}),
              zv::Variant(""));
    EXPECT_EQ(testdb::Scalar(*conn, "SELECT ReportName FROM tblReports WHERE [Key] = ?", {"22"}),
              zv::Variant("rptTradingCostsOpenAndClosed.rpt"));
    EXPECT_EQ(testdb::Scalar(*conn, "SELECT ShowName FROM tblReports WHERE [Key] = ?", {"27"}),
              zv::Variant("Current Open Positions By Date"));
    EXPECT_EQ(testdb::Scalar(*conn, "SELECT level FROM tblReports WHERE [Key] = ?", {"28"}), zv::Variant(2));

    // The settings row: the values given, every other column Null, or False for Yes/No.
    const std::map<QString, zv::Variant> given = {
        {"global_id", 1},        {"default_exchange", 8},       {"default_update", 1},
        {"notifications", true}, {"notifications_close", true}, {"company_tax", 30.0},
        {"db_version", "47"},
    };
    // Going through the schema rather than a fixed list means a column added to tblGlobal is
    // checked too, and must be Null or False unless it is entered in given. The keys of given are
    // lower case, so the column name is lowered for the lookup.
    for (const auto &c : schema::ColumnsOf("tblGlobal")) {
        SCOPED_TRACE(c.name);
        const zv::Variant v = testdb::Scalar(*conn, QString("SELECT [%1] FROM tblGlobal").arg(c.name));
        const auto it = given.find(QString(c.name).toLower());
        if (it != given.end()) {
            EXPECT_EQ(v, it->second);
        } else if (c.kind == schema::Kind::YesNo) {
            EXPECT_EQ(v, zv::Variant(false));
        } else {
            EXPECT_TRUE(v.IsNull());
        }
    }
}

TEST(DefaultPortfolio, RefusesAnExistingFileAndKeepsIt)
{
    TempDir dir;
    const QString path = dir.file("Zvdata.zvd");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    // The block above has closed the file, so its bytes are written before the call. The refusal
    // is an exception here; run through the tool, the same case gives exit code 1.
    EXPECT_THROW(refdata::MakeDefaultPortfolio(path), zv::Error);
    EXPECT_EQ(ReadAll(path), QByteArray("keep me"));
}

TEST(DefaultPortfolio, ToolMakesAFileThatOpensAtTheCurrentVersion)
{
    TempDir dir;
    const QString path = dir.file("Made.zvd");
    const ToolRun run = RunTool({"--create", path});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ExpectCurrentPortfolio(path);

    // A second run refuses the existing file and leaves it as it was.
    const QByteArray before = ReadAll(path);
    const ToolRun again = RunTool({"--create", path});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_FALSE(again.err.isEmpty());
    EXPECT_EQ(ReadAll(path), before);

    // The build's own copy.
    ExpectCurrentPortfolio(QStringLiteral(ZV_BIN_DIR "/Zvdata.zvd"));
}

TEST(DefaultPortfolio, ToolRefusesBadArguments)
{
    // Each of these is a usage error with code 2, kept apart from 1, which means the arguments
    // were good but the job failed.
    for (const QStringList &args : {QStringList{}, QStringList{"--create"}, QStringList{"--frobnicate", "x"},
                                    QStringList{"--create", ""}, QStringList{"--install", "a", "b"}}) {
        EXPECT_EQ(RunTool(args).exitCode, 2) << args.join(' ').toStdString();
    }
}

// --install: where the copy goes follows the stored settings, as the program's start-up reads them.
class InstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home_ = dir_.file("home");
        config_ = dir_.file("config");
        QDir().mkpath(home_);
        QDir().mkpath(config_);
        env_ = QProcessEnvironment::systemEnvironment();
        // HOME and XDG_CONFIG_HOME point the child process at the temporary folders, and
        // XDG_DOCUMENTS_DIR is removed so that a value from the real session can't move the
        // Documents folder. Only env_ changes; the test process keeps its own environment.
        env_.insert("HOME", home_);
        env_.insert("XDG_CONFIG_HOME", config_);
        env_.remove("XDG_DOCUMENTS_DIR");
        source_ = dir_.file("Zvdata.zvd");
        QFile f(source_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is given because the bytes hold a NUL: 15 characters of text plus 3 more make
        // 18. Without it the array would end at the NUL, and a copy cut short there would go
        // unnoticed.
        f.write(QByteArray("portfolio bytes\0\x01\x02", 18));
    }

    // Writes one setting where the tool, started with env_, will read it. The registry root is
    // shared by the whole test process, so it is set for this one write and then reset.
    void Store(const QString &name, const QString &value)
    {
        zv::reg::SetRoot(config_ + "/Zorvane Software");
        ASSERT_TRUE(zv::reg::SetString(zv::reg::Hive::CurrentUser, "Software\\Zorvane Software\\Zorvane\\Settings",
                                       name, value));
        zv::reg::SetRoot(QString());
    }

    TempDir dir_;
    QString home_, config_, source_;
    QProcessEnvironment env_;
};

TEST_F(InstallTest, CopiesToThePathTheProgramWillOpen)
{
    struct Case {
        const char *name;
        QString workingPath; // stored "WorkingPath", or none
        QString defaultPortfolio; // stored "DefaultPortfolio", or none
        QString expected;
    };
    const QString docs = home_ + "/Documents/My Zorvane Portfolio/Zvdata/Zvdata.zvd";
    const Case cases[] = {
        {"nothing stored", {}, {}, docs},
        {"empty values count as missing", "", "", docs},
        {"working folder", dir_.file("work"), {}, dir_.file("work") + "/My Zorvane Portfolio/Zvdata/Zvdata.zvd"},
        {"working folder with slash",
         dir_.file("w2") + "/",
         {},
         dir_.file("w2") + "/My Zorvane Portfolio/Zvdata/Zvdata.zvd"},
        {"stored portfolio wins", dir_.file("work"), dir_.file("mine/Other.zvd"), dir_.file("mine/Other.zvd")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty settings folder, so a value stored by the case before
        // can't decide this one.
        QDir(config_).removeRecursively();
        QDir().mkpath(config_);
        // Null means the setting is not stored at all; an empty but non-null string is stored,
        // which is what the second case needs.
        if (!c.workingPath.isNull())
            Store("WorkingPath", c.workingPath);
        if (!c.defaultPortfolio.isNull())
            Store("DefaultPortfolio", c.defaultPortfolio);

        const ToolRun run = RunTool({"--install", source_}, env_);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(c.expected)) << run.out.toStdString();
        EXPECT_EQ(ReadAll(c.expected), ReadAll(source_));
        // No stray temporary file beside it.
        EXPECT_EQ(QDir(QFileInfo(c.expected).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        // The first two cases share one target. If the first copy stayed, the second run would
        // keep it and the case would no longer show that a copy is made.
        QFile::remove(c.expected);
    }
}

TEST_F(InstallTest, NeverOverwritesAnExistingPortfolio)
{
    const QString target = home_ + "/Documents/My Zorvane Portfolio/Zvdata/Zvdata.zvd";
    QDir().mkpath(QFileInfo(target).absolutePath());
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's own");
    }
    const ToolRun run = RunTool({"--install", source_}, env_);
    // An existing target is a normal result for --install, so the code is 0 and the output still
    // names the path; --create gives 1 for an existing file.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(target));
    EXPECT_EQ(ReadAll(target), QByteArray("the user's own"));
}

TEST_F(InstallTest, MissingSourceFailsAndLeavesNothing)
{
    const ToolRun run = RunTool({"--install", dir_.file("absent.zvd")}, env_);
    EXPECT_EQ(run.exitCode, 1);
    // A failed copy must not leave a file behind, because the next install would take it for an
    // existing portfolio and keep it.
    EXPECT_FALSE(QFileInfo::exists(home_ + "/Documents/My Zorvane Portfolio/Zvdata/Zvdata.zvd"));
}
