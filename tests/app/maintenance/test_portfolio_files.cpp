// Backups, restores and compactions on real files: the size texts, the name rule, and no step that
// leaves a damaged, half-written or missing file.
#include "Portfolio.h"

#include "com/Com.h"
#include "db/Catalog.h"
#include "maintenance/PortfolioFiles.h"
#include "runtime/Regional.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <sys/stat.h>
#include <utility>

using namespace maintenance;

namespace {

// A file that cannot be opened reads as empty, the same as a file of no bytes. Where that
// difference matters, the tests also ask whether the file exists.
QByteArray Read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes missing folders and replaces what the file held. A failed ASSERT leaves only this helper,
// and the test that called it goes on.
void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Lists hidden files too, as the work files start with a full stop, and sorts by name so the
// result can be compared with a fixed list. Folders and pipes are left out; tests that care about
// them ask QDir themselves.
QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The system's own Python: a "python3" found first on the PATH may be a shim that costs a second a start.
QString Python()
{
    // The search runs once per test process and its result is kept. Without a python3 in /usr/bin
    // the plain name is used and the PATH decides.
    static const QString python = [] {
        const QString system = QStandardPaths::findExecutable("python3", {"/usr/bin"});
        return system.isEmpty() ? QStringLiteral("python3") : system;
    }();
    return python;
}

// Runs SQL on a file outside the database layer, as another program would.
void Sqlite(const QString &path, const QString &sql)
{
    QProcess p;
    // The path and the SQL travel as arguments, so neither needs quoting inside the script.
    // executescript takes several statements at once, which the callers rely on.
    p.start(Python(),
            {"-c", "import sqlite3,sys\nc=sqlite3.connect(sys.argv[1])\nc.executescript(sys.argv[2])\nc.close()", path,
             sql});
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Gives the permission bits, or -1 if the path cannot be read, which equals no real mode.
int Mode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

void SetMode(const QString &path, int mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

} // namespace

// The decimal sign comes from regional settings shared by the whole process. They are therefore
// set before the first size, changed for one check and put back afterwards.
TEST(BackupTexts, SizesAndNames)
{
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    // From a kilobyte up, three digits are shown: 0.98, 10.0, 100. A unit is kept up to 999 of it:
    // 1022976 is 999 x 1024 and stays in KB, and one byte more is shown as 1022977 / 1048576 =
    // 0.98 MB. That is also why 1000 bytes already read as 0.98 KB.
    const struct {
        double bytes;
        const char *text;
    } sizes[] = {{0, "0 bytes"},     {999, "999 bytes"},  {1000, "0.98 KB"},    {10240, "10.0 KB"},
                 {102400, "100 KB"}, {1022976, "999 KB"}, {1022977, "0.98 MB"}, {3.5 * 1024 * 1024 * 1024, "3.50 GB"}};
    for (const auto &s : sizes)
        EXPECT_EQ(FormatFileSize(s.bytes), s.text) << s.bytes;
    zv::RegionalSettings comma = zv::RegionalSettings::Defaults();
    comma.decimal = ",";
    zv::RegionalSettings::SetCurrent(comma);
    EXPECT_EQ(FormatFileSize(1000), "0,98 KB");
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());

    // The slash and the round brackets are stripped, and ".ZVB" is added only if the name does not
    // already end so in any case. An empty name yields the bare ending, so whoever asks has to
    // deal with empty input first.
    EXPECT_EQ(BackupNameOf("my/backup(1)"), "mybackup1.ZVB");
    EXPECT_EQ(BackupNameOf("Weekly.zvb"), "Weekly.zvb");
    EXPECT_EQ(BackupNameOf(""), ".ZVB");
    EXPECT_EQ(BackupNameOf("a b\\c"), "a b\\c.ZVB"); // blanks and backslashes stay
}

// Leaves each test a closed portfolio file of version 47 and a folder with two pictures, the state
// in which backups, restores and compactions run.
class PortfolioFilesTest : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZVdbFunctions.so"), true);
        exec("INSERT INTO tblGlobal (Yourname, db_version) VALUES (?, ?)", {zv::Variant("Me"), zv::Variant("47")});
        PortfolioConnection->Close(); // the window works on a closed file
        // The folder keeps its closing slash, as the tests append picture names to it directly.
        shots = env->file("work/Mine/Screen Shots/");
        // The two pictures differ in length, 4 and 2 bytes, so a folder size of 6 shows that both
        // were counted.
        Write(shots + "a.jpg", "AAAA");
        Write(shots + "b.jpg", "BB");
    }
    QString shots;
};

// A backup is the portfolio's bytes unchanged, with the pictures in a folder of the same name
// beside it and a digest file named after the copy.
TEST_F(PortfolioFilesTest, BackupLaysOutFileAndScreenShots)
{
    const QString target = env->file("backups/Mine/Weekly.ZVB");
    BackupPortfolio(path, target, shots);
    EXPECT_EQ(Read(target), Read(path));
    EXPECT_EQ(Entries(env->file("backups/Mine/Screen Shots")), (QStringList{"a.jpg", "b.jpg"}));
    // No work file left; the digest beside the copy, as sha256sum checks it.
    EXPECT_EQ(Entries(env->file("backups/Mine")), (QStringList{"Weekly.ZVB", "Weekly.ZVB.sha256"}));
    // sha256sum's line is the digest, two blanks and the file name without its folder, so the pair
    // can be moved elsewhere together and still be checked.
    EXPECT_TRUE(Read(target + ".sha256").endsWith("  Weekly.ZVB\n"));
    EXPECT_EQ(CheckBackupDigest(target), DigestCheck::Matches);
    EXPECT_EQ(FolderSize(env->file("backups/Mine/Screen Shots")), 6);
}

// Three failures are tried on one folder that already holds a good backup: a damaged source, a
// missing target folder and a source that changes meanwhile. After the first and the last, the
// folder must list exactly the same two files.
TEST_F(PortfolioFilesTest, AFailedBackupLeavesThePreviousOneByteForByte)
{
    const QString target = env->file("backups/Mine/Weekly.ZVB");
    BackupPortfolio(path, target, QString());
    const QByteArray previous = Read(target);
    const QString damaged = env->file("damaged.zvd");
    Write(damaged, "SQLite format 3" + QByteArray(200, 'x')); // the copy's check refuses it
    EXPECT_THROW(BackupPortfolio(damaged, target, QString()), zv::Error);
    // The previous copy may be replaced only after the new one has passed its check, so a refused
    // source must leave these bytes as they were.
    EXPECT_EQ(Read(target), previous);
    EXPECT_EQ(Entries(env->file("backups/Mine")), (QStringList{"Weekly.ZVB", "Weekly.ZVB.sha256"}));

    try {
        // SafeCopy does not make the target's folder; a missing one is reported as error 76.
        SafeCopy(path, env->file("no/such/folder/x.zvb"));
        FAIL();
    } catch (const zv::Error &e) {
        EXPECT_EQ(e.Number(), 76);
    }

    // A source written to while it is copied gives no copy: its bytes may be half old, half new.
    const QString growing = env->file("growing.zvd");
    Write(growing, QByteArray(3 << 20, 'a'));
    bool written = false;
    // Uses the progress call to write to the source in the middle of the copy. exchange returns
    // the old flag while setting it, so the append happens at the first call only.
    const auto appendOnce = [&](int, int) {
        if (!std::exchange(written, true)) {
            QFile f(growing);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("more");
        }
    };
    try {
        SafeCopy(growing, env->file("backups/Mine/growing.zvb"), appendOnce);
        FAIL() << "the copy of a changing file was kept";
    } catch (const zv::Error &e) {
        // The number keeps this case apart from the missing folder's 76.
        EXPECT_EQ(e.Number(), 75);
    }
    // The name must stay free: a copy of mixed bytes would look like any other backup later.
    EXPECT_FALSE(QFileInfo::exists(env->file("backups/Mine/growing.zvb")));
    EXPECT_EQ(Entries(env->file("backups/Mine")), (QStringList{"Weekly.ZVB", "Weekly.ZVB.sha256"}));
}

TEST_F(PortfolioFilesTest, OnlyAWholePortfolioOfAKnownVersionIsRestorable)
{
    // Copies the portfolio without a digest and may then change it through SQL. With a digest
    // beside it, each changed file would be refused for its bytes, and the reason under test would
    // never be reached.
    auto copy = [&](const QString &name, const QString &sql = QString()) {
        const QString file = env->file(name);
        EXPECT_TRUE(QFile::copy(path, file));
        if (!sql.isEmpty())
            Sqlite(file, sql);
        return file;
    };
    const QString text = env->file("notes.zvb");
    Write(text, "just some text\n");
    const QString truncated = env->file("cut.zvb");
    // The first 1000 bytes keep the start of the file, so it still looks like a database but lacks
    // most of its content.
    Write(truncated, Read(path).left(1000));
    QString onlyGlobal = env->file("only-global.zvb");
    // The version alone is acceptable here. The refusal has to come from comparing the tables with
    // what version 40 should hold.
    Sqlite(onlyGlobal, "CREATE TABLE tblGlobal (db_version TEXT); INSERT INTO tblGlobal VALUES ('40');");

    // A backup whose value bytes changed after it was made: the database's own check still passes.
    const QString damaged = env->file("backups/Mine/Damaged.zvb");
    BackupPortfolio(path, damaged, QString());
    QByteArray bytes = Read(damaged);
    // Looks for the name "Me" stored by SetUp and turns it into "Mx" in the raw bytes. The length
    // stays the same, so the structure of the file is still valid.
    const qsizetype at = bytes.lastIndexOf("Me");
    ASSERT_GT(at, 0);
    bytes[at + 1] = 'x';
    Write(damaged, bytes);
    // Confirms the premise: the database finds nothing wrong, so only the digest can give the
    // change away.
    ASSERT_EQ(zv::db::CheckIntegrity(damaged), "ok");
    const QString whole = env->file("backups/Mine/Whole.zvb");
    BackupPortfolio(path, whole, QString());
    const QString older = copy("older-without-digest.zvb");

    // The version has to be plain digits: ' 45 ' and '26.9e0' would pass as numbers in a lenient
    // conversion but are refused. Version 48 is too new and 25 too old. Tables and columns are
    // held against the version the file itself claims, and the reason names the first thing found
    // missing.
    const struct {
        QString file;
        const char *refusal; // the start of the reason; null: restorable
    } cases[] = {
        {whole, nullptr},
        {older, nullptr},
        {copy("v44.zvb", "UPDATE tblGlobal SET db_version = '44';"), nullptr}, // 44's columns are extra, not missing
        {text, "The file is not a portfolio."},
        {truncated, "The file"},
        {env->file("missing.zvb"), "The file was not found."},
        {onlyGlobal, "It lacks what a portfolio of version 40 holds: the table tblAccount"},
        {copy("no-buy.zvb", "DROP TABLE tblBuy;"), "It lacks what a portfolio of version 47 holds: the table tblBuy."},
        {copy("no-cost.zvb", "ALTER TABLE tblBuy DROP COLUMN TotalCost;"),
         "It lacks what a portfolio of version 47 holds: the column tblBuy.TotalCost."},
        {copy("trigger.zvb", "CREATE TRIGGER wipe AFTER INSERT ON tblLog BEGIN DELETE FROM tblBuy; END;"),
         "The file holds stored code that Zorvane never makes: trigger wipe."},
        {copy("view.zvb", "CREATE VIEW v AS SELECT * FROM tblBuy;"),
         "The file holds stored code that Zorvane never makes: view v."},
        {copy("wal.zvb", "PRAGMA journal_mode=WAL;"), "The file is kept in the write-ahead-log mode"},
        {copy("newer.zvb", "UPDATE tblGlobal SET db_version = '48';"), "The file is a portfolio of version 48"},
        {copy("older.zvb", "UPDATE tblGlobal SET db_version = '25';"), "The file is a portfolio of version 25"},
        {copy("blanks.zvb", "UPDATE tblGlobal SET db_version = ' 45 ';"), "The file holds no portfolio version"},
        {copy("exponent.zvb", "UPDATE tblGlobal SET db_version = '26.9e0';"), "The file holds no portfolio version"},
        {copy("no-row.zvb", "DELETE FROM tblGlobal;"), "The file holds no portfolio version"},
        {damaged, "The backup no longer matches the digest written beside it"},
    };
    for (const auto &c : cases) {
        const QByteArray before = Read(c.file);
        // An empty text means that the file may be restored. IsRestorable has to give the same
        // verdict as a plain yes or no.
        const QString refusal = RestoreRefusal(c.file);
        if (c.refusal)
            EXPECT_TRUE(refusal.startsWith(c.refusal)) << c.file.toStdString() << ": " << refusal.toStdString();
        else
            EXPECT_EQ(refusal, QString()) << c.file.toStdString();
        EXPECT_EQ(IsRestorable(c.file), !c.refusal);
        EXPECT_EQ(Read(c.file), before) << c.file.toStdString(); // the check only reads
    }
    // A backup without a digest is told apart from one whose digest does not match: the first may
    // be restored, the second may not.
    EXPECT_EQ(CheckBackupDigest(older), DigestCheck::None);
    // SQLite makes a -shm file when it opens a database in write-ahead-log mode, so its absence
    // shows that the check left no such trace beside the file.
    EXPECT_FALSE(QFileInfo::exists(env->file("wal.zvb-shm")));
}

TEST_F(PortfolioFilesTest, RestoreKeepsTheCurrentFileAndMergesScreenShots)
{
    const QString backup = env->file("backups/Mine/Weekly.zvb");
    BackupPortfolio(path, backup, QString());
    // The backup was made without pictures, so these are placed beside it by hand: one under a
    // name the portfolio also has, one it lacks.
    Write(env->file("backups/Mine/Screen Shots/a.jpg"), "NEW");
    Write(env->file("backups/Mine/Screen Shots/c.jpg"), "C");
    {
        // Changes the portfolio after the backup so that the two differ. The block closes the
        // connection before the file is read and replaced.
        zv::db::Connection c;
        c.Open(path);
        c.Execute("UPDATE tblGlobal SET Yourname = ?", {zv::Variant("Changed")});
    }
    const QByteArray current = Read(path);
    RestorePortfolio(backup, path, shots);
    EXPECT_EQ(Read(path), Read(backup));
    // The replaced portfolio lives on as test.bkp, so a restore of the wrong backup can be undone
    // by hand.
    EXPECT_EQ(Read(QFileInfo(path).absolutePath() + "/test.bkp"), current);
    // On a clash of names the backup's picture wins.
    EXPECT_EQ(Read(shots + "a.jpg"), "NEW");
    EXPECT_EQ(Read(shots + "b.jpg"), "BB"); // the portfolio's own stay
    EXPECT_EQ(Read(shots + "c.jpg"), "C");
}

TEST_F(PortfolioFilesTest, CompactionReplacesInOneStepAndAFailureKeepsTheFile)
{
    const QString folder = QFileInfo(path).absolutePath() + "/";
    CompactPortfolio(path);
    EXPECT_EQ(zv::db::CheckIntegrity(path), "ok");
    // The former file is kept as test.bkp, while the work file Compact.zvb must be gone after
    // success and after failure alike.
    EXPECT_TRUE(QFileInfo::exists(folder + "test.bkp"));
    EXPECT_FALSE(QFileInfo::exists(folder + "Compact.zvb"));

    // The kept copy cannot be written: the compaction fails after its copy, the portfolio is whole.
    QFile::remove(folder + "test.bkp");
    // A folder that holds something cannot be replaced by a file, so keeping the old copy has to
    // fail. The earlier test.bkp is removed first to free the name.
    QDir().mkpath(folder + "test.bkp/blocked");
    const QByteArray before = Read(path);
    EXPECT_THROW(CompactPortfolio(path), zv::Error);
    // The kept copy is made before the portfolio is touched, so a failure there costs nothing.
    EXPECT_EQ(Read(path), before);
    EXPECT_FALSE(QFileInfo::exists(folder + "Compact.zvb"));
}

TEST_F(PortfolioFilesTest, AFileLockedByAnotherProgramIsNotReplaced)
{
    QProcess holder;
    // The lock has to be held by another process, because a POSIX record lock never conflicts with
    // locks of the process that owns it. The script says "locked" once it holds the lock and
    // flushes at once, as output to a pipe is otherwise held back.
    holder.start(Python(), {"-c",
                            "import fcntl,sys,time\nf=open(sys.argv[1],'r+')\nfcntl.lockf(f,fcntl.LOCK_EX)\n"
                            "print('locked',flush=True)\ntime.sleep(30)",
                            path});
    // Waits for that word; starting sooner could compact the file before the lock is in place.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    const QByteArray before = Read(path);
    try {
        CompactPortfolio(path);
        FAIL() << "compacted a locked file";
    } catch (const zv::Error &e) {
        EXPECT_EQ(e.Number(), 70);
    }
    EXPECT_EQ(Read(path), before);
    // Ends the holder early, so the test does not sit through its 30 seconds.
    holder.kill();
    holder.waitForFinished();
}

TEST_F(PortfolioFilesTest, SumsPastTwoGigabytesAndFolderIdentity)
{
    const QString big = env->file("sparse/big.jpg");
    Write(big, "");
    QFile f(big);
    // The cast comes before the shift because 3 << 30 is 3221225472, more than a 32-bit int can
    // hold. A sum or size kept in such an int would fail here.
    ASSERT_TRUE(f.resize(qint64(3) << 30)); // sparse: no disk used
    Write(env->file("sparse/small.jpg"), "12");
    EXPECT_EQ(FolderSize(env->file("sparse")), (qint64(3) << 30) + 2);
    EXPECT_EQ(FileSize(big), qint64(3) << 30);

    // The two spellings differ by a detour and a closing slash, so folders are compared by what
    // they lead to and not by their text.
    EXPECT_TRUE(SameFolder(env->file("sparse/../sparse/"), env->file("sparse")));
    EXPECT_FALSE(SameFolder(env->file("sparse"), env->file("work")));
    EXPECT_TRUE(SameDevice(env->file("sparse"), path));
    EXPECT_GT(FreeSpace(env->file("sparse")), 0);
    // A text that names no folder gives 0 bytes free and raises no error.
    EXPECT_EQ(FreeSpace("Folder selected isn't valid."), 0);
}

TEST_F(PortfolioFilesTest, EveryFileWrittenFromThePortfolioKeepsItsMode)
{
    const QString folder = QFileInfo(path).absolutePath() + "/";
    SetMode(path, 0600);
    const QString backup = env->file("backups/Mine/Weekly.zvb");
    // The order matters: the backup is needed by the restore, and the compaction or the restore
    // writes the test.bkp checked below.
    BackupPortfolio(path, backup, shots);
    CompactPortfolio(path);
    RestorePortfolio(backup, path, shots);
    for (const QString &file : {path, folder + "test.bkp", backup, backup + ".sha256"})
        EXPECT_EQ(Mode(file), 0600) << file.toStdString();

    // A backup readable by others is restored without making the portfolio so.
    SetMode(backup, 0644);
    RestorePortfolio(backup, path, shots);
    EXPECT_EQ(Mode(path), 0600);
}

TEST_F(PortfolioFilesTest, StaleWorkFilesOfEndedProcessesAreRemoved)
{
    const QString folder = QFileInfo(path).absolutePath() + "/";
    // A process that has ended, and this one, which is running.
    QProcess ended;
    // The shell prints its own process number and ends, which gives a number that was real but no
    // longer belongs to a running process.
    ended.start("sh", {"-c", "echo $$"});
    ASSERT_TRUE(ended.waitForFinished());
    const qint64 gone = ended.readAllStandardOutput().trimmed().toLongLong();
    ASSERT_GT(gone, 0);
    const qint64 live = QCoreApplication::applicationPid();
    // A work file carries the number of the process that made it, and this is how an abandoned one
    // is recognised. Compact.zvb has a fixed name and is removed without that test.
    const QStringList stale = {QString(".test.zvd.%1.part").arg(gone), QString(".test.zvd.%1.restore").arg(gone),
                               QString(".test.bkp.%1.part").arg(gone), "Compact.zvb"};
    // The first name belongs to a process still running, so it may be in use. The other two are
    // strangers, and one of them is hidden to show that a leading full stop alone does not mark a
    // work file.
    const QStringList kept = {QString(".test.zvd.%1.part").arg(live), "notes.txt", ".hidden"};
    auto plant = [&](const QString &in) {
        for (const QString &name : stale + kept)
            Write(in + name, "x");
    };
    plant(folder);
    // Compaction, backup and restore each clear the folder they write to, so the same files are
    // planted again before each of them.
    CompactPortfolio(path);
    for (const QString &name : stale)
        EXPECT_FALSE(QFileInfo::exists(folder + name)) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFileInfo::exists(folder + name)) << name.toStdString();

    const QString backup = env->file("backups/Mine/Weekly.zvb");
    plant(env->file("backups/Mine/"));
    BackupPortfolio(path, backup, QString());
    // The file removed here is named after the portfolio and not after Weekly.zvb, so the clean-up
    // goes by the form of the name and the process number.
    EXPECT_FALSE(QFileInfo::exists(env->file("backups/Mine/") + stale[0]));
    EXPECT_TRUE(QFileInfo::exists(env->file("backups/Mine/") + kept[0]));

    plant(folder);
    RestorePortfolio(backup, path, shots);
    for (const QString &name : stale)
        EXPECT_FALSE(QFileInfo::exists(folder + name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + kept[0]));
}

namespace {

// What tells a file apart without reading gigabytes: its length, its time and, when small, its bytes.
struct Print {
    // The -1 stands for a path that does not exist, so a missing file never equals an empty one. A
    // file that appears where none was before is noticed in the same way.
    qint64 size = -1;
    // The time of the last change in nanoseconds, fine enough to catch a rewrite with the same
    // length within one second.
    qint64 changed = 0;
    QByteArray bytes;
    bool operator==(const Print &) const = default;
};

// lstat looks at the link itself, so a link that leads nowhere has a print as well and replacing
// it would show.
Print PrintOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    Print p{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, {}};
    // Only plain files under 8 MB are read. Opening a pipe would wait for a writer, and the sparse
    // files here are gigabytes long.
    if (S_ISREG(st.st_mode) && st.st_size < (8 << 20))
        p.bytes = Read(path);
    return p;
}

} // namespace

// Every backup here is refused by the check alone and by the copy-then-check the window uses, and
// neither the open portfolio nor the chosen file (nor what lies beside it) changes.
TEST_F(PortfolioFilesTest, ARestoreRefusesWhatItCannotVouchForAndChangesNothing)
{
    const QString folder = env->file("chosen/");
    QDir().mkpath(folder);
    // Makes a backup with its digest, for the cases that go on to spoil the digest, the journal or
    // the length.
    auto backup = [&](const QString &name) {
        const QString file = folder + name;
        BackupPortfolio(path, file, QString());
        return file;
    };
    // Makes a copy without a digest, for the cases that change the content: a digest beside it
    // would be refused first and hide the reason being tested.
    auto copy = [&](const QString &name, const QString &sql = QString()) {
        const QString file = folder + name;
        EXPECT_TRUE(QFile::copy(path, file));
        if (!sql.isEmpty())
            Sqlite(file, sql);
        return file;
    };
    auto grow = [](const QString &file, qint64 by) {
        QFile f(file);
        ASSERT_TRUE(f.resize(f.size() + by)); // sparse: no disk used
    };

    // A change cut off by a crash: the main file half written, its journal beside it.
    const QString crashed = backup("Crashed.zvb");
    {
        QProcess p;
        // A cache of one page forces SQLite to write changed pages into the main file before any
        // commit. os._exit then ends the process without closing the connection, so nothing is
        // rolled back and the journal stays. The 400 rows of 900 letters are far more than that
        // cache can hold.
        p.start(Python(), {"-c",
                           "import os,sqlite3,sys\nc=sqlite3.connect(sys.argv[1],isolation_level=None)\n"
                           "c.execute('PRAGMA cache_size=1')\nc.execute('BEGIN')\n"
                           "c.execute(\"CREATE TABLE pad (x)\")\n"
                           "c.executemany('INSERT INTO pad VALUES (?)',[('x'*900,)]*400)\n"
                           "c.execute(\"UPDATE tblGlobal SET Yourname='Half'\")\nos._exit(0)",
                           crashed});
        ASSERT_TRUE(p.waitForFinished(20000));
        // Checks the premise: without a filled journal this would be an ordinary backup.
        ASSERT_TRUE(QFileInfo(crashed + "-journal").size() > 0);
    }
    const QString sparse = backup("Sparse.zvb");
    // Brings the file to exactly 4 GB, 4294967296 bytes, whose lowest 32 bits are all zero. A
    // length cut to 32 bits would read as nothing.
    grow(sparse, (qint64(4) << 30) - QFileInfo(sparse).size());
    // The digest has the right form but a wrong value, and the refusal expected below is still the
    // one about the length. The length is therefore compared with the header before gigabytes are
    // read for a digest.
    Write(DigestFileOf(sparse), QByteArray(64, 'f') + "  Sparse.zvb\n");
    const QString padded = copy("Padded.zvb");
    grow(padded, qint64(2) << 30);
    const QString digestFolder = backup("DigestFolder.zvb");
    QFile::remove(DigestFileOf(digestFolder));
    // A folder now has the digest's name. That must count as a wrong digest and not as none, since
    // a backup without one may be restored.
    QDir().mkpath(DigestFileOf(digestFolder));
    const QString dangling = backup("Dangling.zvb");
    QFile::remove(DigestFileOf(dangling));
    // For a link that leads nowhere, a plain test for existence answers no, which would make the
    // backup look like one that never had a digest.
    ASSERT_TRUE(QFile::link(folder + "nowhere", DigestFileOf(dangling)));
    const QString otherName = backup("OtherName.zvb");
    const QByteArray line = Read(DigestFileOf(otherName));
    // The first 64 characters, the digest itself, stay correct and only the name behind them is
    // another file's. Both parts have to agree.
    Write(DigestFileOf(otherName), line.left(64) + "  Whole.zvb\n");
    // Pipes where a journal, a digest or the backup itself would be: an open of one waits for a writer.
    const QString pipedJournal = backup("PipedJournal.zvb");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipedJournal + "-journal").constData(), 0600), 0);
    const QString linkedJournal = backup("LinkedJournal.zvb");
    // What the link leads to is a real journal; it is refused for being a link.
    ASSERT_TRUE(QFile::link(crashed + "-journal", linkedJournal + "-journal"));
    const QString pipedDigest = backup("PipedDigest.zvb");
    QFile::remove(DigestFileOf(pipedDigest));
    ASSERT_EQ(::mkfifo(QFile::encodeName(DigestFileOf(pipedDigest)).constData(), 0600), 0);
    const QString pipe = folder + "Pipe.zvb";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    // Besides damaged files, the table holds databases that are sound but not as the program makes
    // them. In rebuilt.zvb, CREATE TABLE AS keeps names and values but loses the key and the
    // declared types. Others add a check, a column, a uniqueness rule or an index. A leading zero
    // or a line break in the version is refused as well.
    const struct {
        QString file;
        const char *refusal; // the start of the reason
    } cases[] = {
        {crashed, "Beside the file lies Crashed.zvb-journal, the journal of a change to it that never finished"},
        {sparse, "The file is 4294967296 bytes long where its header gives"},
        {padded, "The file is "},
        {digestFolder, "The digest beside the backup (DigestFolder.zvb.sha256) is not the one written for it"},
        {dangling, "The digest beside the backup (Dangling.zvb.sha256) is not the one written for it"},
        {otherName, "The digest beside the backup (OtherName.zvb.sha256) is not the one written for it"},
        {copy("zero.zvb", "UPDATE tblGlobal SET db_version = '045';"), "The file holds no portfolio version"},
        {copy("zeros.zvb", "UPDATE tblGlobal SET db_version = '0045';"), "The file holds no portfolio version"},
        {copy("newline.zvb", "UPDATE tblGlobal SET db_version = '45' || char(10);"),
         "The file holds no portfolio version"},
        {copy("two-rows.zvb", "INSERT INTO tblGlobal (db_version) VALUES ('45');"),
         "The file holds more than one settings row (tblGlobal)"},
        {copy("rebuilt.zvb", "CREATE TABLE t AS SELECT * FROM tblBank; DROP TABLE tblBank; "
                             "ALTER TABLE t RENAME TO tblBank;"),
         "It is not declared as a portfolio of version 47 is: the key tblBank.Bank_ID, the type of tblBank.Credit"},
        {pipedJournal, "Beside the file lies PipedJournal.zvb-journal, which is not a file as a journal is"},
        {linkedJournal, "Beside the file lies LinkedJournal.zvb-journal, which is not a file as a journal is"},
        {pipedDigest, "The digest beside the backup (PipedDigest.zvb.sha256) is not the one written for it"},
        {pipe, "What was chosen is not a file (a folder, a pipe or a device)"},
        // What the program never declares, each refusing or changing saves it makes.
        {copy("check.zvb", "ALTER TABLE tblBank ADD COLUMN zz INTEGER CHECK (zz IS NOT NULL);"),
         "It holds what no portfolio of version 47 holds, which could refuse or change Zorvane's own saves: "
         "tblBank.zz check ( zz is not null )"},
        {copy("extra.zvb", "ALTER TABLE tblBank ADD COLUMN extra TEXT;"),
         "It holds what no portfolio of version 47 holds, which could refuse or change Zorvane's own saves: the "
         "column tblBank.extra."},
        {copy("tighter.zvb", "DROP TABLE tblSector; CREATE TABLE tblSector (Sector_ID INTEGER PRIMARY KEY "
                             "AUTOINCREMENT, Sector VARCHAR(50) COLLATE NOCASE CHECK(length(Sector) <= 50), "
                             "UNIQUE (Sector));"),
         "It holds what no portfolio of version 47 holds, which could refuse or change Zorvane's own saves: "
         "tblSector unique ( sector )"},
        {copy("unique.zvb", "CREATE UNIQUE INDEX tblBank__Fixed ON tblBank (Trans_Type);"),
         "It holds what no portfolio of version 47 holds, which could refuse or change Zorvane's own saves: the "
         "unique index tblBank.Fixed."},
        {copy("partial.zvb", "CREATE INDEX odd ON tblBuy (abs(TotalCost)) WHERE TotalCost > 0;"),
         "It holds what no portfolio of version 47 holds, which could refuse or change Zorvane's own saves: the "
         "index odd."},
    };
    const Print portfolio = PrintOf(path);
    const QString portfolioFolder = QFileInfo(path).absolutePath();
    const QStringList entries = Entries(portfolioFolder);
    for (const auto &c : cases) {
        const QString name = QFileInfo(c.file).fileName();
        // The prints are taken before any check runs and compared at the end of the pass, for the
        // chosen file and for the digest and journal names beside it. Names with nothing there
        // must still have nothing.
        const Print chosen = PrintOf(c.file);
        const Print digest = PrintOf(DigestFileOf(c.file));
        const Print journal = PrintOf(c.file + "-journal");
        EXPECT_TRUE(RestoreRefusal(c.file).startsWith(c.refusal))
            << name.toStdString() << ": " << RestoreRefusal(c.file).toStdString();
        {
            // CheckedRestore works on a copy of its own. The block ends its life before the folder
            // is listed, so a copy left behind would show.
            CheckedRestore restore(c.file, path);
            EXPECT_TRUE(restore.Refusal().startsWith(c.refusal)) << name.toStdString();
            // Refusal only reports; calling Restore in spite of it must throw and not replace the
            // portfolio.
            EXPECT_THROW(restore.Restore(shots), zv::Error) << name.toStdString();
        }
        EXPECT_EQ(PrintOf(path), portfolio) << name.toStdString();
        EXPECT_EQ(Entries(portfolioFolder), entries) << name.toStdString(); // no copy left behind
        EXPECT_EQ(PrintOf(c.file), chosen) << name.toStdString();
        EXPECT_EQ(PrintOf(DigestFileOf(c.file)), digest) << name.toStdString();
        EXPECT_EQ(PrintOf(c.file + "-journal"), journal) << name.toStdString();
    }
}

// Pipes left in a shared backup folder at the names this process writes and checks (the copy, its
// journal, the digest's work file) are neither waited on nor written through: the backup completes.
TEST_F(PortfolioFilesTest, PipesAtABackupsWorkNamesAreNotWaitedOn)
{
    const QString folder = env->file("shared/Mine/");
    QDir().mkpath(folder);
    // WorkFileName gives the very names BackupPortfolio will use, because both run in this process
    // and the process number is part of the name.
    const QString work = WorkFileName(folder, "Weekly.ZVB", "part");
    for (const QString &pipe : {work, work + "-journal", WorkFileName(folder, "Weekly.ZVB.sha256", "part")})
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    BackupPortfolio(path, folder + "Weekly.ZVB", QString());
    EXPECT_EQ(Read(folder + "Weekly.ZVB"), Read(path));
    EXPECT_EQ(CheckBackupDigest(folder + "Weekly.ZVB"), DigestCheck::Matches);
    // QDir lists pipes only when System is asked for. Without it, pipes left in the folder would
    // go unnoticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"Weekly.ZVB", "Weekly.ZVB.sha256"}));
}

// The pictures of a restore are files of the portfolio's own mode, copied from files only: a link (to a
// file the user may read elsewhere) or a pipe in the backup's Screen Shots folder, or that folder as a
// link, is left out and named.
TEST_F(PortfolioFilesTest, RestoredPicturesAreFilesOfThePortfoliosModeAndNoLinkIsFollowed)
{
    SetMode(path, 0600);
    const QString secret = env->file("elsewhere/secret.jpg");
    Write(secret, "SECRET");
    const struct {
        const char *name;
        bool folderIsALink;
        // The names Restore returns as left out. When the folder itself is a link, that is the
        // folder's name alone and nothing inside it is listed.
        QStringList skipped;
        QStringList pictures; // the portfolio's Screen Shots afterwards
    } cases[] = {
        {"files and links side by side", false, {"pipe.jpg", "shadow.jpg"}, {"a.jpg", "b.jpg", "real.jpg"}},
        {"the folder itself a link", true, {"Screen Shots"}, {"a.jpg", "b.jpg"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(env->file("chosen")).removeRecursively();
        // Removes what the first case restored, so that finding no real.jpg in the second proves
        // that the linked folder was not followed.
        QFile::remove(shots + "real.jpg");
        const QString backup = env->file("chosen/Mine/Weekly.zvb");
        BackupPortfolio(path, backup, QString());
        // In the second case the pictures lie elsewhere and the backup's Screen Shots is only a
        // link to them.
        const QString theirs = c.folderIsALink ? env->file("elsewhere/") : env->file("chosen/Mine/Screen Shots/");
        Write(theirs + "real.jpg", "REAL");
        // Readable by everyone, so the 0600 expected after the restore can only come from the
        // portfolio.
        SetMode(theirs + "real.jpg", 0644);
        QFile::remove(theirs + "shadow.jpg");
        ASSERT_TRUE(QFile::link(secret, theirs + "shadow.jpg"));
        if (c.folderIsALink)
            ASSERT_TRUE(QFile::link(env->file("elsewhere"), env->file("chosen/Mine/Screen Shots")));
        else
            ASSERT_EQ(::mkfifo(QFile::encodeName(theirs + "pipe.jpg").constData(), 0600), 0);

        CheckedRestore restore(backup, path);
        ASSERT_EQ(restore.Refusal(), QString());
        // A picture left out does not stop the restore: the portfolio and the remaining pictures
        // go through, and the caller gets the names to tell the user.
        EXPECT_EQ(restore.Restore(shots), c.skipped);
        EXPECT_EQ(
            QDir(shots).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
            c.pictures);
        for (const QString &picture : c.pictures)
            EXPECT_FALSE(QFileInfo(shots + picture).isSymLink()) << picture.toStdString();
        if (c.pictures.contains("real.jpg")) {
            EXPECT_EQ(Read(shots + "real.jpg"), "REAL");
            EXPECT_EQ(Mode(shots + "real.jpg"), 0600);
        }
        // The file behind the link must not have been written to either.
        EXPECT_EQ(Read(secret), "SECRET");
    }
}

// The file restored is the one checked: a file swapped after the check (here for one with a trigger)
// does not reach the portfolio.
TEST_F(PortfolioFilesTest, WhatIsRestoredIsTheCopyThatWasChecked)
{
    const QString backup = env->file("backups/Mine/Weekly.zvb");
    BackupPortfolio(path, backup, QString());
    const QByteArray checked = Read(backup);
    // The constructor already takes and checks the copy, so everything done to the backup from
    // here on comes too late to matter.
    CheckedRestore restore(backup, path);
    ASSERT_EQ(restore.Refusal(), QString());
    EXPECT_EQ(restore.Digest(), DigestCheck::Matches);
    Sqlite(backup, "CREATE TRIGGER wipe AFTER INSERT ON tblLog BEGIN DELETE FROM tblBuy; END;");
    // Makes sure the swap really changed the file; otherwise the comparison with the checked bytes
    // would prove nothing.
    ASSERT_NE(Read(backup), checked);
    restore.Restore(shots);
    EXPECT_EQ(Read(path), checked);
    EXPECT_EQ(zv::db::StoredTriggersAndViews(path), QStringList());
}

// A backup stopped after its new copy took the name and before its digest was written leaves no digest
// (restorable, said to be unvouched for), never the previous backup's digest beside the new copy.
TEST_F(PortfolioFilesTest, ABackupStoppedBetweenItsWritesLeavesAPairThatAgrees)
{
    const QString backup = env->file("backups/Mine/Weekly.zvb");
    BackupPortfolio(path, backup, QString());
    {
        // Makes the second backup differ from the first, so the first digest would not match the
        // new copy if it were left beside it.
        zv::db::Connection c;
        c.Open(path);
        c.Execute("UPDATE tblGlobal SET Yourname = ?", {zv::Variant("Changed")});
    }
    // The digest's work file cannot be made: the stop falls between the two names.
    const QString blocked = WorkFileName(env->file("backups/Mine/"), "Weekly.zvb.sha256", "part");
    QDir().mkpath(blocked + "/x");
    EXPECT_THROW(BackupPortfolio(path, backup, QString()), zv::Error);
    // The new copy is complete under its final name even though the call threw. A caller that sees
    // the error may still find a usable backup.
    EXPECT_EQ(Read(backup), Read(path));
    // The old digest has to be removed before the new copy takes the name. In the other order, a
    // stop between the two would leave a good copy that is refused as damaged.
    EXPECT_EQ(CheckBackupDigest(backup), DigestCheck::None);
    EXPECT_EQ(RestoreRefusal(backup), QString());

    QDir(blocked).removeRecursively();
    // Once the obstacle is gone, the same call completes the pair; nothing from the failed run
    // stands in its way.
    BackupPortfolio(path, backup, QString());
    EXPECT_EQ(CheckBackupDigest(backup), DigestCheck::Matches);
}
