// Files: refused bad files, compaction, the integrity check, catalogue changes and error numbers.
#include "Fixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <sqlite3.h>
#include <unistd.h>

using namespace dbtest;
using zv::Variant;

namespace {

// Returns the SHA-256 of the whole file. The tests take it before and after a refused operation,
// so a single changed byte shows up as a different digest.
QByteArray Digest(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Replaces the whole file, since WriteOnly truncates it. The QFile destructor closes it, so a
// Digest or Open straight after the call sees the new bytes. ASSERT_TRUE returns from the function
// it stands in, which is why this helper has to return void.
void Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray Read(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

TEST_F(DbTest, FilesThatAreNotPortfoliosAreRefusedAndLeftUnchanged)
{
    // 200 rows of 80 letters hold 16000 characters of text, so the file has many pages and its
    // first half ends well inside the data.
    for (int i = 0; i < 200; ++i)
        conn.Execute("INSERT INTO tblLog (Description) VALUES (?)", {Variant(QString(80, QLatin1Char('a' + i % 26)))});
    // The connection is closed before the bytes are read, so the copy holds every row and no open
    // handle is working on the file.
    conn.Close();
    const QByteArray good = Read(path);

    // A 4096-byte block of zeros with the 15-character signature at offset 4. The replacement has
    // the same length as the part it replaces, so the block keeps its size.
    QByteArray jet(4096, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    // The message must name the cause, so each case carries a word it has to contain. header.zvd
    // stops at 60 bytes, inside SQLite's 100-byte header, while its opening signature is still
    // whole.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *says;
    } cases[] = {{"empty.zvd", QByteArray(), "empty"},
                 {"text.zvd", QByteArray("Code,Price\nBHP,45.10\n"), "format"},
                 {"jet.zvd", jet, "Jet"},
                 {"truncated.zvd", good.left(good.size() / 2), "truncated"},
                 {"header.zvd", good.left(60), "truncated"}};
    for (const auto &c : cases) {
        const QString file = dir.file(c.name);
        Write(file, c.bytes);
        const QByteArray before = Digest(file);
        Connection other;
        // A plain try is used instead of ErrorOf because the description is checked as well as the
        // number.
        try {
            other.Open(file);
            ADD_FAILURE() << c.name << " opened";
        } catch (const zv::Error &e) {
            EXPECT_EQ(e.Number(), -2147467259) << c.name;
            EXPECT_TRUE(e.Description().contains(QLatin1String(c.says), Qt::CaseInsensitive))
                << e.Description().toStdString();
        }
        // A refusal must not write. The empty file matters most here: SQLite itself takes a file
        // of no bytes as a new database and would fill it at the first write.
        EXPECT_EQ(Digest(file), before) << c.name;
        EXPECT_EQ(QFileInfo(file).size(), c.bytes.size());
        EXPECT_EQ(ErrorOf([&] { CheckIntegrity(file); }), -2147467259) << c.name;
    }
}

// A commit cut by a crash: page 1 of the new state written (it counts pages the file does not have
// yet) and the journal of the old pages beside it. SQLite rolls it back; the file then opens intact.
TEST_F(DbTest, AFileLeftWithAHotJournalOpensAtItsLastCommit)
{
    // These 50 committed rows are the state that recovery must bring back. Their Account_ID runs
    // from 1 to 50, so the last row also tells them from the writer's 999 rows.
    for (int i = 1; i <= 50; ++i)
        conn.Execute("INSERT INTO tblLog (Account_ID) VALUES (?)", {Variant(i)});
    conn.Close();

    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &writer), SQLITE_OK);
    // A small cache spills the transaction's pages into the file, each spill after the journal is synced.
    sqlite3_exec(writer, "PRAGMA cache_size = 10; BEGIN IMMEDIATE; PRAGMA user_version = 7", nullptr, nullptr, nullptr);
    // About 180 KB of text against a cache of ten pages, so uncommitted pages reach the file while
    // the journal keeps the old ones.
    for (int i = 0; i < 2000; ++i)
        sqlite3_exec(writer, "INSERT INTO tblLog (Account_ID, Description) VALUES (999, printf('%.90c', 'x'))", nullptr,
                     nullptr, nullptr);
    // Two copies are needed because recovery uses up the journal: one is for Open, the other for
    // CheckIntegrity.
    const QStringList crashed = {dir.file("crashed.zvd"), dir.file("checked.zvd")};
    for (const QString &copy : crashed) {
        // The copies are taken while the transaction is still open, as the rollback below would
        // remove the journal. SQLite looks for a journal under the database's full name plus
        // "-journal", so both parts must be renamed alike.
        ASSERT_TRUE(QFile::copy(path, copy));
        ASSERT_TRUE(QFile::copy(path + "-journal", copy + "-journal"));
    }
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);

    for (const QString &copy : crashed) {
        // Page 1 as the cut commit left it: it counts pages beyond the end of the file.
        QByteArray bytes = Read(copy);
        // The SQLite header holds the page size at bytes 16 and 17, high byte first: 0x10 0x00
        // gives 4096. The casts stop a byte above 0x7F from becoming negative before the shift.
        const int pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
        // Twenty pages more than the file has: 40960 bytes in pages of 4096 are 10 pages, so the
        // header will claim 30.
        const quint32 pages = quint32(bytes.size() / pageSize) + 20;
        // Bytes 28 to 31 take the page count, high byte first, so 30 becomes 00 00 00 1E. SQLite
        // trusts that count only if the change counter at 24 to 27 equals the number at 92 to 95,
        // so the counter is copied there as well.
        for (int k = 0; k < 4; ++k) {
            bytes[28 + k] = char(pages >> (24 - 8 * k));
            bytes[92 + k] = bytes[24 + k];
        }
        Write(copy, bytes);
    }

    Connection c;
    // A page count beyond the end of the file is also the mark of a truncated file, which Open
    // refuses. The journal therefore has to be rolled back before the file is judged by its size.
    c.Open(crashed[0]);
    Recordset rs;
    rs.Open("SELECT Account_ID FROM tblLog ORDER BY log_ID", c);
    EXPECT_EQ(rs.RecordCount(), 50);
    rs.MoveLast();
    EXPECT_EQ(zv::CLng(rs("Account_ID")), 50);
    EXPECT_EQ(c.IntegrityCheck(), "ok");
    c.Close();
    // The journal is gone once it has been played back, so a later open finds nothing left to
    // undo.
    EXPECT_FALSE(QFileInfo::exists(crashed[0] + "-journal"));

    // The integrity check opens read-only: the file is recovered all the same.
    EXPECT_EQ(CheckIntegrity(crashed[1]), "ok");
    EXPECT_FALSE(QFileInfo::exists(crashed[1] + "-journal"));
}

TEST_F(DbTest, AMissingPathIs76AndNoFileIsMade)
{
    Connection other;
    const QString missing = dir.file("nothing.zvd");
    EXPECT_EQ(ErrorOf([&] { other.Open(missing); }), 76);
    EXPECT_EQ(ErrorOf([&] { other.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + missing); }), 76);
    // SQLite creates a missing file when it is opened with its default flags, so the refused opens
    // must be shown to leave nothing behind.
    EXPECT_FALSE(QFileInfo::exists(missing));
    // A folder exists but cannot be opened as a file, so it gives 75, not the 76 of a missing
    // path. The same object is used for all three attempts and must stay closed after each.
    EXPECT_EQ(ErrorOf([&] { other.Open(dir.path()); }), 75) << "a folder";
    EXPECT_FALSE(other.IsOpen());
}

TEST_F(DbTest, IntegrityCheckTellsADamagedFileFromAGoodOne)
{
    for (int i = 0; i < 500; ++i)
        conn.Execute("INSERT INTO tblLog (Description, Account_ID) VALUES (?, ?)",
                     {Variant(QString(90, QLatin1Char('z'))), Variant(i)});
    EXPECT_EQ(conn.IntegrityCheck(), "ok");
    conn.Close();
    EXPECT_EQ(CheckIntegrity(path), "ok");

    QByteArray bytes = Read(path);
    // The page size places the damage: the loop below fills one whole page that starts three pages
    // before the end. With ten pages of 4096 bytes that is bytes 28672 to 32767.
    const int pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    // Scribble over an index page in the middle of the file.
    for (int i = 0; i < pageSize; ++i)
        bytes[bytes.size() - 3 * pageSize + i] = char(0x5A);
    const QString damaged = dir.file("damaged.zvd");
    Write(damaged, bytes);
    // Page 1 is untouched, so the file is still recognised as a database. The check has to return
    // a report here, because an exception would fail the test.
    EXPECT_NE(CheckIntegrity(damaged), "ok");
}

TEST_F(DbTest, CompactionCopiesIntoANewFileOnly)
{
    // The rows get log_ID 1 to 50. Deleting those above 40 leaves 40 rows, with the AutoNumber's
    // last value well ahead of the highest one still stored.
    for (int i = 0; i < 50; ++i)
        conn.Execute("INSERT INTO tblLog (Account_ID) VALUES (?)", {Variant(i)});
    conn.Execute("DELETE FROM tblLog WHERE log_ID > 40");
    conn.Close();
    const QString compacted = dir.file("Compact.zvd");
    CompactDatabase(path, compacted);
    Connection c;
    c.Open(compacted);
    Recordset rs;
    rs.Open("SELECT * FROM tblLog", c);
    EXPECT_EQ(rs.RecordCount(), 40);
    c.Execute("INSERT INTO tblLog (Account_ID) VALUES (1)");
    Recordset last;
    last.Open("SELECT log_ID FROM tblLog ORDER BY log_ID DESC", c);
    // The insert gets 51, not 41: the counter itself has to be copied, because it can't be worked
    // out from the 40 remaining rows.
    EXPECT_EQ(zv::CLng(last("log_ID")), 51) << "the AutoNumber goes on after the compaction";
    EXPECT_EQ(Catalog(c).GetTable("tblLog").Indexes.size(), 3u);
    c.Close();

    // Taken after the connection to the compacted file is closed, so the rows added through it are
    // part of the digest and only the refused compaction could change it.
    const QByteArray before = Digest(compacted);
    EXPECT_EQ(ErrorOf([&] { CompactDatabase(path, compacted); }), 3001) << "the destination exists";
    EXPECT_EQ(Digest(compacted), before);
    // A missing source has to be noticed before the destination is made, which the last check
    // confirms for out.zvd.
    EXPECT_EQ(ErrorOf([&] { CompactDatabase(dir.file("gone.zvd"), dir.file("out.zvd")); }), 76);
    EXPECT_EQ(ErrorOf([&] { CompactDatabase(path, dir.file("no/such/folder.zvd")); }), 76);
    EXPECT_FALSE(QFileInfo::exists(dir.file("out.zvd")));
}

TEST_F(DbTest, CreateRefusesAnExistingFile)
{
    const QByteArray before = Digest(path);
    conn.Close();
    Catalog cat;
    // The trailing semicolon ends the Data Source value and must not become part of the path, or
    // the existing file would not be recognised.
    EXPECT_EQ(ErrorOf([&] { cat.Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";"); }), 3001);
    EXPECT_EQ(Digest(path), before);
    EXPECT_EQ(ErrorOf([&] { cat.Create(dir.file("no/folder.zvd")); }), 76);
    // The unknown provider is refused before x.zvd is created, though its path could be used.
    EXPECT_EQ(ErrorOf([&] { cat.Create("Provider=Other.Provider;Data Source=" + dir.file("x.zvd")); }), 3706);
    EXPECT_FALSE(QFileInfo::exists(dir.file("x.zvd")));
}

TEST_F(DbTest, CatalogueChangesKeepTheRows)
{
    Catalog cat(conn);
    for (int i = 1; i <= 3; ++i)
        conn.Execute("INSERT INTO tblLog (Account_ID, Description) VALUES (?, ?)",
                     {Variant(i * 11), Variant(QStringLiteral("r%1").arg(i))});
    // Removing the newest row leaves 2 as the highest log_ID while the next AutoNumber stays 4. A
    // rebuild that restarted from the highest row would hand out 3 again.
    conn.Execute("DELETE FROM tblLog WHERE log_ID = 3");

    // Added to a table with rows: a nullable column holds Null, Yes/No False, a required number 0.
    cat.AppendColumn("tblLog", Col("Capital_ID", adInteger));
    cat.AppendColumn("tblLog", Col("Exercised", adBoolean, 2, false));
    cat.AppendColumn("tblLog", Col("Dividend", adCurrency, 0, false));
    Recordset rs;
    rs.Open("SELECT Capital_ID, Exercised, Dividend FROM tblLog", conn);
    EXPECT_TRUE(rs("Capital_ID").IsNull());
    EXPECT_FALSE(rs("Exercised").AsBool());
    EXPECT_TRUE(rs("Dividend") == Variant(zv::Currency()));
    EXPECT_FALSE(cat.GetTable("tblLog").FindColumn("Dividend")->Nullable);
    // Column names are compared without regard to case, so "capital_id" repeats Capital_ID.
    EXPECT_EQ(ErrorOf([&] { cat.AppendColumn("tblLog", Col("capital_id", adInteger)); }), -2147217858);

    // A retype keeps every value, the indexes and the next AutoNumber.
    Column asDouble = Col("Account_ID", adDouble);
    cat.RetypeColumn("tblLog", asDouble);
    EXPECT_EQ(cat.GetTable("tblLog").FindColumn("Account_ID")->Type, adDouble);
    Recordset back;
    back.Open("SELECT Account_ID FROM tblLog ORDER BY log_ID", conn);
    EXPECT_TRUE(back("Account_ID") == Variant(11.0));
    EXPECT_EQ(cat.GetTable("tblLog").Indexes.size(), 3u);
    // The insert comes after the retype, so its log_ID shows whether the counter survived: the
    // rows are now 1, 2 and 4.
    conn.Execute("INSERT INTO tblLog (Dividend) VALUES (0)");
    Recordset ids;
    ids.Open("SELECT log_ID FROM tblLog ORDER BY log_ID", conn);
    ids.MoveLast();
    EXPECT_EQ(zv::CLng(ids("log_ID")), 4);

    cat.DeleteColumn("tblLog", "CAPITAL_ID");
    EXPECT_EQ(cat.GetTable("tblLog").FindColumn("Capital_ID"), nullptr);
    EXPECT_EQ(ErrorOf([&] { cat.DeleteColumn("tblLog", "Capital_ID"); }), 3265);

    // A key added to a table with rows rebuilds it; the key then refuses Null and repeats.
    Table t("tblSector");
    t.Columns = {Col("Sector_ID", adInteger, 0, false), Col("Sector", adVarWChar, 50)};
    cat.AppendTable(t);
    conn.Execute("INSERT INTO tblSector (Sector_ID, Sector) VALUES (1, 'Mining')");
    cat.AppendIndex("tblSector", Index("PrimaryKey", "Sector_ID", true));
    EXPECT_EQ(ErrorOf([&] { conn.Execute("INSERT INTO tblSector (Sector_ID) VALUES (1)"); }), -2147217887);
    // Refused for being a second primary key, as its name is new. The next line is refused for its
    // name, which differs from PrimaryKey only in case.
    EXPECT_EQ(ErrorOf([&] { cat.AppendIndex("tblSector", Index("Other", "Sector", true)); }), -2147217868)
        << "a second primary key";
    EXPECT_EQ(ErrorOf([&] { cat.AppendIndex("tblSector", Index("primarykey", "Sector")); }), -2147217868);
    cat.AppendIndex("tblSector", Index("Sector", "Sector"));
    cat.DeleteIndex("tblSector", "SECTOR");
    EXPECT_EQ(cat.GetTable("tblSector").Indexes.size(), 1u);
    EXPECT_EQ(ErrorOf([&] { cat.DeleteIndex("tblSector", "Sector"); }), 3265);
    // The table still exists, so the same definition is refused. It is deleted on the next line
    // under a name in other case.
    EXPECT_EQ(ErrorOf([&] { cat.AppendTable(t); }), -2147217857);
    cat.DeleteTable("tblsector");
    EXPECT_EQ(ErrorOf([&] { cat.GetTable("tblSector"); }), 3265);
    EXPECT_EQ(ErrorOf([&] { cat.AppendColumn("tblNope", Col("x", adInteger)); }), 3265);
    EXPECT_EQ(ErrorOf([&] { cat.AppendIndex("tblLog", Index("x", "NoColumn")); }), 3265);
}

// Every number of the error table, each from a condition that raises it.
TEST_F(DbTest, ErrorNumbers)
{
    Catalog cat(conn);
    const QString busyPath = path;
    struct Row {
        long number;
        std::function<void()> raise;
    };
    // The rows run in this order, and the order matters. The one for -2147217793 cuts the database
    // file short, so those after it use a folder, a missing path and the transaction state, not
    // the file's contents.
    const std::vector<Row> rows = {
        {3021,
         [&] {
             // tblLog has no rows in this test, so no record is current and reading a valid field
             // raises.
             Recordset rs;
             rs.Open("SELECT * FROM tblLog", conn);
             rs("log_ID");
         }},
        {3265,
         [&] {
             Recordset rs;
             rs.Open("SELECT * FROM tblLog", conn);
             rs.Fields("Nope");
         }},
        {3709,
         [&] {
             Connection closed;
             closed.Execute("SELECT * FROM tblLog");
         }},
        {3706,
         [&] {
             Connection c;
             c.SetProvider("SQLOLEDB");
             c.Open(path);
         }},
        {-2147217900, [&] { conn.Execute("SELEC * FROM tblLog"); }},
        {-2147217904, [&] { conn.Execute("UPDATE tblLog SET Credit = Debt"); }},
        {-2147217858, [&] { cat.AppendColumn("tblLog", Col("Credit", adCurrency)); }},
        {-2147217857,
         [&] {
             Table t("TBLLOG");
             t.Columns = {Col("a", adInteger)};
             cat.AppendTable(t);
         }},
        {-2147217868, [&] { cat.AppendIndex("tblLog", Index("Account_ID", "Account_ID")); }},
        {-2147217887, [&] { conn.Execute("INSERT INTO tblExchanges (Exchange_ID) VALUES (1)"); }},
        {-2147467259,
         [&] {
             // Another program holds the file locked.
             sqlite3 *other = nullptr;
             // A raw SQLite handle stands for the other program. BEGIN EXCLUSIVE keeps readers out
             // as well, so opening the file is enough to raise.
             sqlite3_open(busyPath.toUtf8().constData(), &other);
             sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
             // Open leaves by an exception, so the lock is released in a destructor. Without that
             // the rows below would find the file still locked.
             struct Closer {
                 sqlite3 *db;
                 ~Closer()
                 {
                     sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                     sqlite3_close(db);
                 }
             } closer{other};
             Connection c;
             c.Open(busyPath);
         }},
        {-2147217793,
         [&] {
             // The connection is opened and read from while the file is whole. A file already cut
             // short would be refused by Open with another number, so the damage must come
             // afterwards and be met by the insert.
             Connection c;
             c.Open(path);
             Recordset rs;
             rs.Open("SELECT * FROM tblLog", c);
             // The file is cut short while it is open.
             QFile::resize(path, 1500);
             c.Execute("INSERT INTO tblLog (Account_ID) VALUES (1)");
         }},
        {75,
         [&] {
             Connection c;
             c.Open(dir.path());
         }},
        {76,
         [&] {
             Connection c;
             c.Open(dir.file("none.zvd"));
         }},
        {3001, [&] { conn.RollbackTrans(); }},
    };
    // ErrorOf runs the action and returns the number of the error it raised.
    for (const Row &r : rows)
        EXPECT_EQ(ErrorOf(r.raise), r.number);
}

} // namespace

namespace {

TEST_F(DbTest, ConnectionTextAsTheProgramWritesIt)
{
    conn.Close();
    Connection c;
    // The provider text carries a further property after a semicolon. Only the provider name may
    // decide whether it is accepted, as the Open below has to succeed.
    c.SetProvider("Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=anything");
    c.SetConnectionString(path);
    c.SetCursorLocation(3);
    c.SetMode(3);
    // Open without arguments uses what the setters stored, so they must come first. The connection
    // string here is a bare path.
    c.Open();
    EXPECT_EQ(c.State(), adStateOpen);
    EXPECT_EQ(c.Execute("INSERT INTO tblLog (Account_ID) VALUES (1)"), 1);
    EXPECT_EQ(ErrorOf([&] { c.Open(); }), 3001) << "already open";
    c.Close();
    EXPECT_EQ(c.State(), adStateClosed);
    EXPECT_EQ(ErrorOf([&] { c.Execute("DELETE FROM tblLog"); }), 3709);

    Connection reader;
    // Mode=Read in the text makes this connection read-only: the select works, while the delete
    // below is refused with 75.
    reader.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Mode=Read");
    Recordset rs;
    rs.Open("SELECT * FROM tblLog", reader);
    EXPECT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(ErrorOf([&] { reader.Execute("DELETE FROM tblLog"); }), 75);
    reader.Close();
    // The row was already read, yet moving is refused: a recordset can be used only while its
    // connection is open.
    EXPECT_EQ(ErrorOf([&] { rs.MoveFirst(); }), 3709) << "its connection is closed";
}

} // namespace
