// Backups, restores and compactions on real files: the size texts, the name rule, and no step that
// leaves a damaged, half-written or missing file.
#include "Portfolio.h"

#include "db/Catalog.h"
#include "maintenance/PortfolioFiles.h"
#include "runtime/Regional.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace maintenance;

namespace {

QByteArray Read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(BackupTexts, SizesAndNames)
{
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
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

    EXPECT_EQ(BackupNameOf("my/backup(1)"), "mybackup1.ZVB");
    EXPECT_EQ(BackupNameOf("Weekly.zvb"), "Weekly.zvb");
    EXPECT_EQ(BackupNameOf(""), ".ZVB");
    EXPECT_EQ(BackupNameOf("a b\\c"), "a b\\c.ZVB"); // blanks and backslashes stay
}

class PortfolioFilesTest : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        exec("INSERT INTO tblGlobal (Yourname, db_version) VALUES (?, ?)", {zv::Variant("Me"), zv::Variant("45")});
        PortfolioConnection->Close(); // the window works on a closed file
        shots = env->file("work/Mine/Screen Shots/");
        Write(shots + "a.jpg", "AAAA");
        Write(shots + "b.jpg", "BB");
    }
    QString shots;
};

TEST_F(PortfolioFilesTest, BackupLaysOutFileAndScreenShots)
{
    const QString target = env->file("backups/Mine/Weekly.ZVB");
    BackupPortfolio(path, target, shots);
    EXPECT_EQ(Read(target), Read(path));
    EXPECT_EQ(Entries(env->file("backups/Mine/Screen Shots")), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(Entries(env->file("backups/Mine")), QStringList{"Weekly.ZVB"}); // no work file left
    EXPECT_EQ(FolderSize(env->file("backups/Mine/Screen Shots")), 6);
}

TEST_F(PortfolioFilesTest, AFailedBackupLeavesThePreviousOneByteForByte)
{
    const QString target = env->file("backups/Mine/Weekly.ZVB");
    BackupPortfolio(path, target, QString());
    const QByteArray previous = Read(target);
    const QString damaged = env->file("damaged.zvd");
    Write(damaged, "SQLite format 3" + QByteArray(200, 'x')); // the copy's check refuses it
    EXPECT_THROW(BackupPortfolio(damaged, target, QString()), zv::Error);
    EXPECT_EQ(Read(target), previous);
    EXPECT_EQ(Entries(env->file("backups/Mine")), QStringList{"Weekly.ZVB"});

    try {
        SafeCopy(path, env->file("no/such/folder/x.zvb"));
        FAIL();
    } catch (const zv::Error &e) {
        EXPECT_EQ(e.Number(), 76);
    }
}

TEST_F(PortfolioFilesTest, OnlyAPortfolioOfAKnownVersionIsRestorable)
{
    const QString text = env->file("notes.zvb");
    Write(text, "just some text\n");
    const QString truncated = env->file("cut.zvb");
    Write(truncated, Read(path).left(1000));
    const QString newer = env->file("newer.zvb");
    ASSERT_TRUE(QFile::copy(path, newer));
    {
        zv::db::Connection c;
        c.Open(newer);
        c.Execute("UPDATE tblGlobal SET db_version = ?", {zv::Variant("46")});
    }
    const struct {
        QString file;
        bool restorable;
    } cases[] = {{path, true}, {text, false}, {truncated, false}, {newer, false}, {env->file("missing.zvb"), false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsRestorable(c.file), c.restorable) << c.file.toStdString();
}

TEST_F(PortfolioFilesTest, RestoreKeepsTheCurrentFileAndMergesScreenShots)
{
    const QString backup = env->file("backups/Mine/Weekly.zvb");
    BackupPortfolio(path, backup, QString());
    Write(env->file("backups/Mine/Screen Shots/a.jpg"), "NEW");
    Write(env->file("backups/Mine/Screen Shots/c.jpg"), "C");
    {
        zv::db::Connection c;
        c.Open(path);
        c.Execute("UPDATE tblGlobal SET Yourname = ?", {zv::Variant("Changed")});
    }
    const QByteArray current = Read(path);
    RestorePortfolio(backup, path, shots);
    EXPECT_EQ(Read(path), Read(backup));
    EXPECT_EQ(Read(QFileInfo(path).absolutePath() + "/test.bkp"), current);
    EXPECT_EQ(Read(shots + "a.jpg"), "NEW");
    EXPECT_EQ(Read(shots + "b.jpg"), "BB"); // the portfolio's own stay
    EXPECT_EQ(Read(shots + "c.jpg"), "C");
}

TEST_F(PortfolioFilesTest, CompactionReplacesInOneStepAndAFailureKeepsTheFile)
{
    const QString folder = QFileInfo(path).absolutePath() + "/";
    CompactPortfolio(path);
    EXPECT_EQ(zv::db::CheckIntegrity(path), "ok");
    EXPECT_TRUE(QFileInfo::exists(folder + "test.bkp"));
    EXPECT_FALSE(QFileInfo::exists(folder + "Compact.zvb"));

    // The kept copy cannot be written: the compaction fails after its copy, the portfolio is whole.
    QFile::remove(folder + "test.bkp");
    QDir().mkpath(folder + "test.bkp/blocked");
    const QByteArray before = Read(path);
    EXPECT_THROW(CompactPortfolio(path), zv::Error);
    EXPECT_EQ(Read(path), before);
    EXPECT_FALSE(QFileInfo::exists(folder + "Compact.zvb"));
}

TEST_F(PortfolioFilesTest, AFileLockedByAnotherProgramIsNotReplaced)
{
    QProcess holder;
    holder.start("python3", {"-c",
                             "import fcntl,sys,time\nf=open(sys.argv[1],'r+')\nfcntl.lockf(f,fcntl.LOCK_EX)\n"
                             "print('locked',flush=True)\ntime.sleep(30)",
                             path});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    const QByteArray before = Read(path);
    try {
        CompactPortfolio(path);
        FAIL() << "compacted a locked file";
    } catch (const zv::Error &e) {
        EXPECT_EQ(e.Number(), 70);
    }
    EXPECT_EQ(Read(path), before);
    holder.kill();
    holder.waitForFinished();
}

TEST_F(PortfolioFilesTest, SumsPastTwoGigabytesAndFolderIdentity)
{
    const QString big = env->file("sparse/big.jpg");
    Write(big, "");
    QFile f(big);
    ASSERT_TRUE(f.resize(qint64(3) << 30)); // sparse: no disk used
    Write(env->file("sparse/small.jpg"), "12");
    EXPECT_EQ(FolderSize(env->file("sparse")), (qint64(3) << 30) + 2);
    EXPECT_EQ(FileSize(big), qint64(3) << 30);

    EXPECT_TRUE(SameFolder(env->file("sparse/../sparse/"), env->file("sparse")));
    EXPECT_FALSE(SameFolder(env->file("sparse"), env->file("work")));
    EXPECT_TRUE(SameDevice(env->file("sparse"), path));
    EXPECT_GT(FreeSpace(env->file("sparse")), 0);
    EXPECT_EQ(FreeSpace("Folder selected isn't valid."), 0);
}
