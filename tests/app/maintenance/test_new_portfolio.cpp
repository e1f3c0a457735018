// A new portfolio from the open one's reference data: names, places, the groups copied and the
// creation that leaves nothing half-made.
#include "Portfolio.h"
#include "TempDir.h"

#include "com/Com.h"
#include "common/Globals.h"
#include "db/Recordset.h"
#include "maintenance/NewPortfolio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

using zv::Variant;
using namespace maintenance;

// Only the returned strings are compared, so no folder /w/ has to exist. The helpers are checked
// in the order a typed name meets them: PortfolioNameOf strips it, IsUsablePortfolioName judges
// what is left, and NewPortfolioPlaceFor turns it into a folder and a file.
TEST(NewPortfolioName, StripsTheListedCharactersAndPlacesTheFile)
{
    // Blanks, round brackets and the hash sign go, while letters and digits keep their case and
    // order.
    EXPECT_EQ(PortfolioNameOf("My (new) portfolio #2"), "Mynewportfolio2");
    EXPECT_EQ(PortfolioNameOf("a\\b.c:d[e]"), "a\\b.c:d[e]"); // backslash, full stop, colon, brackets stay
    // An empty result proves that every character in this string is on the list, the blank
    // included. The character 0xA8 is added as a QChar, so its value does not depend on the
    // encoding of the source text.
    EXPECT_EQ(PortfolioNameOf(QString("#!%^~`*/()-+,;^\"'~") + QChar(0xA8) + " "), "");

    // One ending at most is taken off before the folder is named, and the file always ends in a
    // lower-case ".zvd". So "Alpha.ZVD" gives the folder Alpha and the file Alpha.zvd, while
    // "Alpha.zvd.zvd" keeps its first ending in the folder name and has the second written back on
    // the file.
    const struct {
        const char *name, *folder, *path;
    } cases[] = {
        {"Alpha", "/w/Alpha/", "/w/Alpha/Alpha.zvd"},
        {"Alpha.ZVD", "/w/Alpha/", "/w/Alpha/Alpha.zvd"}, // the ending closes the name in any case
        {"Alpha.Zvd", "/w/Alpha/", "/w/Alpha/Alpha.zvd"},
        {"Alpha.zvd.zvd", "/w/Alpha.zvd/", "/w/Alpha.zvd/Alpha.zvd.zvd"},
        {"a]b'c", "/w/a]b'c/", "/w/a]b'c/a]b'c.zvd"},
    };
    for (const auto &c : cases) {
        // The working folder is passed with its closing slash, and the folder that comes back ends
        // in one too, so a file name can be appended to either directly.
        const NewPortfolioPlace place = NewPortfolioPlaceFor("/w/", c.name);
        EXPECT_EQ(place.folder, c.folder) << c.name;
        EXPECT_EQ(place.path, c.path) << c.name;
    }
    // No folder of its own, or a hidden one ("../Evil/Name" stripped is "..EvilName").
    for (const char *bad :
         {"", ".", "..", ".zvd", ".ZVD", "..zvd", "...zvd", "...ZVD", "a/b", "..a", "....zvd", ".a.zvd", "..EvilName"})
        EXPECT_FALSE(IsUsablePortfolioName(bad)) << bad;
    // Stripping removes only the slashes here, so an attempt to climb out of the working folder
    // becomes a single name that starts with two full stops. The list above refuses that name,
    // which is why the two functions have to be used together.
    EXPECT_EQ(PortfolioNameOf("../Evil/Name"), "..EvilName");
    // Every name taken gives a folder of its own directly inside the working folder.
    for (const char *good : {"a..zvd", "Alpha", "a.b", "a."}) {
        // "a..zvd" is taken although it looks like the refused "..zvd": without its ending it is
        // "a.", which is neither empty nor hidden.
        EXPECT_TRUE(IsUsablePortfolioName(good)) << good;
        const NewPortfolioPlace place = NewPortfolioPlaceFor("/w/", good);
        // cleanPath drops the closing slash first. With the slash left on, absolutePath would
        // return the portfolio's own folder and not its parent, and the comparison with "/w" would
        // fail.
        EXPECT_EQ(QFileInfo(QDir::cleanPath(place.folder)).absolutePath(), "/w") << good;
        EXPECT_EQ(QDir::cleanPath(place.path), QDir::cleanPath(place.folder + place.fileName)) << good;
    }
}

// The table compares only how each message starts, so wording after that point may change freely.
// The expected limits are worked out from the real temporary folder, because the longest name
// allowed depends on how deep that folder lies.
TEST(NewPortfolioName, RefusedNamesSayWhy)
{
    const QString ask = "What is the name of the portfolio that you wish to create.";
    const QString control = "The portfolio name holds a tab, a line break or another control character";
    const QString backslash = "The portfolio name holds a backslash (\\)";
    const QString dot = "The portfolio name starts with a full stop (.), which would make its folder hidden";
    const QString ending = "is only the ending every portfolio file is given. Please type a name before it.";
    const QString tooLong = "The portfolio name is too long for the files a portfolio is kept in here. Please type a "
                            "name of at most ";
    const QString tooManyBytes = "The portfolio name is too long for the files a portfolio is kept in here: it takes ";
    // The longest name depends on the folder: each name of a portfolio's files holds 255 bytes, and the
    // longest, its work file's journal ".<name>.zvd.1234567.creating-journal", adds 30 to the name; its
    // whole path "<folder>/<name>/.<name>...journal" holds the name twice and 32 bytes more than the
    // folder, within the 512 bytes the database opens.
    zvtest::TempDir dir;
    // The length is taken in encoded bytes of the path with its links resolved. Counting
    // characters, or the path as written, would give another limit wherever the temporary folder
    // is reached through a link or holds accented letters.
    const int folderBytes = int(QFile::encodeName(QFileInfo(dir.path()).canonicalFilePath()).size());
    // The smaller of two limits wins. With a folder of 20 bytes the path would allow (512 - 32 -
    // 20) / 2 = 230, so the file name's 225 decides; with one of 100 bytes the path allows 190 and
    // decides. The halving is there because the name stands twice in the path.
    const int room = std::min(255 - 30, (512 - 32 - folderBytes) / 2);
    ASSERT_GT(room, 2) << "the temporary folder lies too deep for this test";
    const QString most = QString::number(room) + " characters.";
    // This fills the limit exactly. With a room of 225 it is 112 accented letters, 224 bytes, and
    // one "a" for the odd byte.
    const QString accents = QString(room / 2, QChar(0xE9)) + (room % 2 ? "a" : ""); // two bytes a letter
    // With a room of 225 this is 113 letters but 226 bytes: well within the limit as characters,
    // one byte beyond it as stored. That is what calls for the message in bytes and not the one in
    // characters.
    const QString oneAccentMore = QString(room / 2 + 1, QChar(0xE9));
    const QString overBytes =
        tooManyBytes + QString("%1 bytes, where at most %2 fit").arg(2 * (room / 2 + 1)).arg(room);
    // A name too long even when counted in characters gets the message with a character limit; one
    // that is too long only through its accented letters gets the byte count. Control characters
    // include the zero character and 0x7F, not just tabs and line breaks.
    const struct {
        QString name, fault; // the start of the message; "" taken
    } cases[] = {
        {"", ask},
        {"..EvilName", dot}, // "../Evil/Name" stripped
        {".hidden", dot},
        {"..zvd", dot},
        {".zvd", "\".zvd\" " + ending},
        {".ZVD", "\".ZVD\" " + ending},
        {QString("a") + QChar(0) + "b", control},
        {"a\tb", control},
        {"a\nb", control},
        {"a\x01"
         "b",
         control},
        {"a\x7f", control},
        {"a\\b", backslash},
        {QString(300, 'a'), tooLong + most},
        {QString(room + 1, 'a'), tooLong + most},
        {QString(room + 1, 'a') + ".zvd", tooLong + most},
        {QString(room, 'a'), ""},
        {accents, ""},
        {oneAccentMore, overBytes},
        {"Alpha", ""},
    };
    for (const auto &c : cases) {
        const QString fault = PortfolioNameFault(dir.path() + "/", c.name);
        // An accepted name has to give an entirely empty message, since callers tell acceptance by
        // that. The name's length is printed on failure, as some names are hundreds of letters
        // long or hold control characters.
        if (c.fault.isEmpty())
            EXPECT_EQ(fault, QString()) << c.name.size();
        else
            EXPECT_TRUE(fault.startsWith(c.fault)) << c.name.size() << ": " << fault.toStdString();
    }
}

// Gives each test an open portfolio with one row in every group that can be copied. The helpers
// then look into the finished new file through a connection of their own.
class NewPortfolioTest : public zvtest::PortfolioTest {
protected:
    // The base class comes first, because the exec calls write into the portfolio it prepares. The
    // keys differ from group to group and are mostly not 1, so a row that was renumbered or landed
    // in the wrong table shows up.
    void SetUp() override
    {
        PortfolioTest::SetUp();
        zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZVdbFunctions.so"), true);
        exec("INSERT INTO tblCodes (Code_ID, Code, Company) VALUES (?, ?, ?)",
             {Variant(7), Variant("BHP"), Variant("B")});
        exec("INSERT INTO tblBroker (Broker_ID, CompanyName) VALUES (?, ?)", {Variant(3), Variant("Broker A")});
        exec("INSERT INTO tblRule (Rule_ID, System_ID) VALUES (?, ?)", {Variant(4), Variant(9)});
        // These percentages and the 360 days differ from the default row's 5.5, 2.5 and 365, so a
        // copied row and a default row cannot be mistaken for each other.
        exec("INSERT INTO tblFinance (Finance_ID, FinancerName, Long_percent, Short_Percent, DaysInYear) "
             "VALUES (?, ?, ?, ?, ?)",
             {Variant(11), Variant("Bank"), Variant(7.0), Variant(3.0), Variant(360)});
        exec("INSERT INTO tblSystem (System_ID, SystemName) VALUES (?, ?)", {Variant(9), Variant("Breakout")});
        exec("INSERT INTO tblAccount (Account_ID, Accountname, Account_Type_ID, Account_Number) VALUES (?, ?, ?, ?)",
             {Variant(5), Variant("Main"), Variant(2), Variant("123")});
        exec("INSERT INTO tblExchanges (Exchange_ID, ExchangeCode, ExchangeDelay) VALUES (?, ?, ?)",
             {Variant(1), Variant("ASX"), Variant(20)});
        exec("INSERT INTO tblGlobal (Yourname, db_version) VALUES (?, ?)", {Variant("Trader"), Variant(45)});
        // A trade that refers to the code and the account above. It is here to prove that trades
        // stay behind even when both rows it refers to are copied.
        exec("INSERT INTO tblBuy (Code_ID, Account_ID) VALUES (?, ?)", {Variant(7), Variant(5)});
    }

    // Counts and one value of the new file.
    long countIn(const QString &file, const QString &table)
    {
        // A separate connection is used, so the open portfolio stays as it is. The static cursor
        // matters for RecordCount: in ADO a forward-only one reports -1 in place of a count.
        zv::db::Connection c;
        c.Open(file);
        zv::db::Recordset rs;
        rs.Open("SELECT * FROM " + table, c, zv::db::adOpenStatic, zv::db::adLockReadOnly, zv::db::adCmdText);
        return rs.RecordCount();
    }
    Variant valueIn(const QString &file, const QString &sql)
    {
        zv::db::Connection c;
        c.Open(file);
        zv::db::Recordset rs;
        rs.Open(sql, c, zv::db::adOpenStatic, zv::db::adLockReadOnly, zv::db::adCmdText);
        // No row gives an empty Variant, so a missing row fails the caller's comparison and is not
        // read past the end.
        return rs.Eof() ? Variant() : rs.Fields(0).Value();
    }
    // The name goes to its place unstripped and unchecked, which lets the tests hand
    // CreatePortfolio names that PortfolioNameOf or PortfolioNameFault would have changed or
    // refused.
    QString target(const QString &name) { return NewPortfolioPlaceFor(env->file("work/"), name).path; }
};

// CreatePortfolio runs once with all groups ticked and once with none, and one table of
// expectations serves both runs. A ticked group must arrive with its old key; an unticked one must
// be empty or hold exactly one default row.
TEST_F(NewPortfolioTest, EachGroupCopiedWithItsKeysOrLeftToItsDefault)
{
    struct Group {
        // A pointer to a member of CopyChoice, so the loop can set the flag that belongs to each
        // table without naming it.
        bool CopyChoice::*flag;
        const char *table, *key, *nameSql;
        long keptKey;
        const char *defaultName; // nullptr: no default row
    };
    // Codes, brokers and rules may be empty in a new portfolio. Finance, systems and accounts
    // always end up with a row, the copied one or the default. A new group needs its line here and
    // a source row in SetUp.
    const Group groups[] = {
        {&CopyChoice::codes, "tblCodes", "Code_ID", "SELECT Code FROM tblCodes", 7, nullptr},
        {&CopyChoice::brokers, "tblBroker", "Broker_ID", "SELECT CompanyName FROM tblBroker", 3, nullptr},
        {&CopyChoice::rules, "tblRule", "Rule_ID", "SELECT System_ID FROM tblRule", 4, nullptr},
        {&CopyChoice::finance, "tblFinance", "Finance_ID", "SELECT FinancerName FROM tblFinance", 11,
         "Default Finance"},
        {&CopyChoice::systems, "tblSystem", "System_ID", "SELECT SystemName FROM tblSystem", 9, "Default System"},
        {&CopyChoice::accounts, "tblAccount", "Account_ID", "SELECT Accountname FROM tblAccount", 5, "Default Account"},
    };
    for (bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "all ticked" : "none ticked");
        CopyChoice choice;
        for (const Group &g : groups)
            choice.*g.flag = ticked;
        // Each run has its own name and therefore its own folder, so neither can pass on what the
        // other left. The file "None" is read again after the loop.
        const QString file = target(ticked ? "All" : "None");
        CreatePortfolio(file, path, choice, QString());
        ASSERT_TRUE(QFile::exists(file));
        for (const Group &g : groups) {
            SCOPED_TRACE(g.table);
            if (ticked) {
                EXPECT_EQ(countIn(file, g.table), 1);
                // The key is compared and not just the count, since other rows refer to it: the
                // rule copied from the open portfolio holds System_ID 9, which means nothing if
                // the system arrives under another key.
                EXPECT_EQ(valueIn(file, QString("SELECT %1 FROM %2").arg(g.key, g.table)).AsLong(), g.keptKey);
            } else if (g.defaultName) {
                EXPECT_EQ(countIn(file, g.table), 1);
                EXPECT_EQ(valueIn(file, g.nameSql).AsString(), g.defaultName);
            } else {
                EXPECT_EQ(countIn(file, g.table), 0);
            }
        }
        // Always copied, and never the trades.
        EXPECT_EQ(countIn(file, "tblExchanges"), 1);
        EXPECT_EQ(valueIn(file, "SELECT Yourname FROM tblGlobal").AsString(), "Trader");
        EXPECT_EQ(countIn(file, "tblBuy"), 0);
        // The creation also makes the two folders beside the file, whatever was ticked.
        EXPECT_TRUE(QFileInfo(QFileInfo(file).absolutePath() + "/Screen Shots").isDir());
        EXPECT_TRUE(QFileInfo(QFileInfo(file).absolutePath() + "/Strategies").isDir());
    }
    const QString none = target("None");
    // The default finance row is checked value by value. Each of these numbers differs from the
    // open portfolio's row, so they can only come from the defaults.
    EXPECT_DOUBLE_EQ(valueIn(none, "SELECT Long_percent FROM tblFinance").AsDouble(), 5.5);
    EXPECT_DOUBLE_EQ(valueIn(none, "SELECT Short_Percent FROM tblFinance").AsDouble(), 2.5);
    EXPECT_DOUBLE_EQ(valueIn(none, "SELECT DaysInYear FROM tblFinance").AsDouble(), 365.0);
    EXPECT_TRUE(valueIn(none, "SELECT Short_credit FROM tblFinance").AsBool());
    EXPECT_FALSE(valueIn(none, "SELECT Long_credit FROM tblFinance").AsBool());
    EXPECT_EQ(valueIn(none, "SELECT Account_Type_ID FROM tblAccount").AsLong(), 1);
    // The column name is bracketed because DEFAULT is a keyword in SQL.
    EXPECT_TRUE(valueIn(none, "SELECT [Default] FROM tblSystem").AsBool());
}

TEST_F(NewPortfolioTest, ColumnsPairByNameAndOddNamesMakeAPortfolio)
{
    // An upgraded file holds an added column last.
    exec("ALTER TABLE tblAccount DROP COLUMN Account_Number");
    // Dropping the column and adding it again moves it to the end of the open portfolio's table,
    // while a new file has it in its usual place. A copy that paired columns by position would put
    // values into the wrong ones.
    exec("ALTER TABLE tblAccount ADD COLUMN Account_Number TEXT(50)");
    // The drop threw away the "123" from SetUp, so a new value is written for the copy to carry.
    exec("UPDATE tblAccount SET Account_Number = ? WHERE Account_ID = ?", {Variant("987"), Variant(5)});
    const QString file = target("it's [odd]");
    // A CopyChoice left as constructed copies the accounts; otherwise the last line would find
    // "Default Account" and not "Main". The quote, the blank and the brackets in the name reach
    // the creation as they stand.
    CreatePortfolio(file, path, CopyChoice{}, QString());
    EXPECT_EQ(valueIn(file, "SELECT Account_Number FROM tblAccount").AsString(), "987");
    EXPECT_EQ(valueIn(file, "SELECT Accountname FROM tblAccount").AsString(), "Main");
}

// Under a working folder of 100 bytes the database's 512-byte path must hold the longest work file's
// journal: 100 + "/" + name + "/." + name + ".zvd" + ".1234567.creating-journal" = 132 + 2 x name bytes,
// so a name takes at most (512 - 132) / 2 = 190 bytes. A name the rule takes is made; a name one byte
// longer is refused by the rule and by the creation itself, which then makes nothing.
TEST_F(NewPortfolioTest, LongNamesUnderALongWorkingFolder)
{
    const QString base = QFileInfo(env->file("")).canonicalFilePath();
    QDir().mkpath(base);
    // Pads the folder to exactly 100 bytes, the 1 being the slash between the two parts. A base of
    // 40 bytes gets 59 letters: 40 + 1 + 59 = 100.
    const int pad = 100 - int(QFile::encodeName(base).size()) - 1;
    if (pad < 1)
        GTEST_SKIP() << "the test folder is already longer than 100 bytes";
    const QString work = base + "/" + QString(pad, 'w') + "/";
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_EQ(QFile::encodeName(QDir::cleanPath(work)).size(), 100);
    // A short link to it: the database resolves links, so the rule counts the folder the link names.
    const QString linked = base + "/L/";
    ASSERT_TRUE(QFile::link(QDir::cleanPath(work), QDir::cleanPath(linked)));

    const QString tooLong = "The portfolio name is too long for the files a portfolio is kept in here. Please type a "
                            "name of at most 190 characters.";
    const QString tooManyBytes = "The portfolio name is too long for the files a portfolio is kept in here: it takes "
                                 "192 bytes, where at most 190 fit";
    // 95 accented letters take 190 bytes and just fit; 96 take 192 and are refused by bytes,
    // though 96 characters alone would be fine. The 225 letters show that passing the file name's
    // limit is not enough.
    const struct {
        QString name, fault; // "": made
    } cases[] = {
        {QString(190, 'a'), ""},
        {QString(95, QChar(0xE9)), ""},
        {QString(191, 'a'), tooLong},
        {QString(225, 'b'), tooLong}, // within a file name's 255 bytes, beyond the path's
        {QString(96, QChar(0xE9)), tooManyBytes},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.size());
        // Both spellings of the folder must give the same verdict. Counting the link's own,
        // shorter path would accept names that fail once the link is resolved.
        for (const QString &folder : {work, linked}) {
            const QString fault = PortfolioNameFault(folder, c.name);
            EXPECT_EQ(fault.isEmpty(), c.fault.isEmpty()) << fault.toStdString();
            if (!c.fault.isEmpty()) {
                EXPECT_TRUE(fault.startsWith(c.fault)) << folder.toStdString() << ": " << fault.toStdString();
            }
        }
        const QString file = NewPortfolioPlaceFor(work, c.name).path;
        if (c.fault.isEmpty()) {
            CreatePortfolio(file, path, CopyChoice{}, QString());
            EXPECT_EQ(valueIn(file, "SELECT Yourname FROM tblGlobal"), Variant("Trader"));
        } else {
            // The exception is caught by hand because its number matters as well: 52, the same as
            // for a name with forbidden characters.
            try {
                CreatePortfolio(file, path, CopyChoice{}, QString());
                ADD_FAILURE() << "created";
            } catch (const zv::Error &e) {
                EXPECT_EQ(e.Number(), 52);
            }
            // The name's own folder must not exist, which shows that the refusal comes before any
            // folder is made.
            EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).absolutePath()));
        }
    }
}

// The creation itself refuses what no portfolio name may hold, before it makes any folder.
TEST_F(NewPortfolioTest, ANameNoPortfolioMayHaveMakesNothing)
{
    // The working folder is made first so that the final listing means something: a missing folder
    // would list as empty too.
    QDir().mkpath(env->file("work"));
    // These names skip the checks on typed names and go straight to the creation, so its own
    // refusal is what is tested.
    for (const QString &name : {QString("a\nb"), QString("a\tb"), QString("a\\b"), QString("a") + QChar(0x7F)}) {
        try {
            CreatePortfolio(target(name), path, CopyChoice{}, QString());
            ADD_FAILURE() << "created " << name.toStdString();
        } catch (const zv::Error &e) {
            EXPECT_EQ(e.Number(), 52) << name.toStdString();
        }
    }
    // Hidden entries are listed as well, since a work file's name starts with a full stop and
    // would otherwise go unseen.
    EXPECT_EQ(QDir(env->file("work")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(NewPortfolioTest, ProgressCountsEveryStepUpToTheWhole)
{
    std::vector<std::pair<int, int>> heard;
    CreatePortfolio(target("Steps"), path, CopyChoice{}, QString(),
                    [&](int done, int steps) { heard.emplace_back(done, steps); });
    // Stops the test here if nothing was reported, because back() on an empty vector is undefined.
    ASSERT_FALSE(heard.empty());
    // The count starts at 1, goes up by one each time and keeps the same total. Three steps would
    // have to arrive as (1, 3), (2, 3), (3, 3). A step left out, reported twice or added to the
    // total on the way fails.
    for (std::size_t i = 0; i < heard.size(); ++i)
        EXPECT_EQ(heard[i], std::make_pair(int(i) + 1, heard.back().second)) << i;
    EXPECT_EQ(heard.back().first, heard.back().second);
}

// Creating over an existing portfolio must be all or nothing, so its bytes are kept from before
// the failing run and compared afterwards.
TEST_F(NewPortfolioTest, AFailureMidwayLeavesNoWorkFileAndTheOldPortfolioWhole)
{
    const QString file = target("Old");
    CreatePortfolio(file, path, CopyChoice{}, QString());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    exec("DROP TABLE tblSector"); // the copy of the tables always copied fails part way
    EXPECT_THROW(CreatePortfolio(file, path, CopyChoice{}, QString()), zv::Error);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    const QStringList left = QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    // Listing hidden files too is what would reveal an abandoned work file or journal beside the
    // old portfolio.
    EXPECT_EQ(left, QStringList{"Old.zvd"});
}

TEST_F(NewPortfolioTest, AFailedCreationLeavesNoFolderItMade)
{
    QDir().mkpath(env->file("work"));
    exec("DROP TABLE tblSector"); // the copy of the tables always copied fails part way
    // Neither "deep" nor "New" exists yet, so the creation has to make both levels and, after the
    // failure, take both away again.
    EXPECT_THROW(CreatePortfolio(env->file("work/deep/New/New.zvd"), path, CopyChoice{}, QString()), zv::Error);
    EXPECT_EQ(QDir(env->file("work")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // A folder that was there before, with what it holds, stays.
    QDir().mkpath(env->file("work/Kept/Strategies"));
    // Strategies is a folder the creation makes itself when it is missing. Here it was there
    // before, so the clean-up has to go by what this run made and not by the name.
    EXPECT_THROW(CreatePortfolio(target("Kept"), path, CopyChoice{}, QString()), zv::Error);
    EXPECT_EQ(QDir(env->file("work/Kept")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Strategies"});
}

TEST_F(NewPortfolioTest, AFileWhereTheFolderGoesIsRefused)
{
    QDir().mkpath(env->file("work"));
    // A plain file already has the name the new portfolio's folder needs, so the folder cannot be
    // made.
    QFile blocker(env->file("work/Blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        CreatePortfolio(target("Blocked"), path, CopyChoice{}, QString());
        FAIL() << "created";
    } catch (const zv::Error &e) {
        EXPECT_EQ(e.Number(), -2147467259);
    }
}

// The new portfolio and its folders are as private as the portfolio it is made from, whatever the umask.
TEST_F(NewPortfolioTest, TheNewFileAndItsFoldersTakeTheOpenPortfoliosMode)
{
    // Returns the permission bits, or -1 if the path cannot be read, so a missing file or folder
    // can never equal an expected mode.
    auto mode = [](const QString &p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    // Under this umask new files commonly get 0644 and folders 0755, so the modes expected below
    // cannot come about by default. The umask belongs to the whole process, so the former value is
    // put back at the end.
    const mode_t was = ::umask(022);
    // Each folder mode is the file mode with the search bit added wherever reading is allowed:
    // 0600 gives 0700, and 0640 gives 0750.
    for (const auto &[file, folder] : {std::pair{0600, 0700}, {0640, 0750}}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(file)), 0);
        const QString name = QStringLiteral("Private%1").arg(file, 0, 8);
        const QString made = target(name);
        CreatePortfolio(made, path, CopyChoice{}, QString());
        EXPECT_EQ(mode(made), file);
        // The empty name stands for the portfolio's own folder, checked together with the two
        // inside it.
        for (const QString &sub : {QString(), QStringLiteral("Screen Shots"), QStringLiteral("Strategies")})
            EXPECT_EQ(mode(QFileInfo(made).absolutePath() + "/" + sub), folder) << sub.toStdString();
    }
    ::umask(was);
}
