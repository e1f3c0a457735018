/*
 * Runs Associate and checks both places it writes to: the class keys in the settings store, and
 * the desktop files in the user's data folder, which are a MIME package, an application entry and
 * icons. The fixture moves HOME into a temporary folder, so the files land under its .local/share
 * and can be read back as text. Environment variables belong to the whole process, so what a test
 * changes has to be put back before the next one runs.
 */
#include "RegFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QThread>
#include <sys/stat.h>

using zv::reg::Hive;

namespace {

// Associate under a temporary home, so the desktop files never touch the real one.
class AssociateTest : public RegFixture {
protected:
    void SetUp() override
    {
        RegFixture::SetUp();
        // Both values are saved before they are changed, since TearDown puts them back.
        oldHome = qgetenv("HOME");
        oldData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", home.path().toUtf8());
        // If set, this variable would win over HOME and lead the files away from the folder
        // checked here.
        qunsetenv("XDG_DATA_HOME");
        data = home.path() + "/.local/share";
        // The space in the folder name makes missing quotes show up in the commands. No program
        // file is created here; only the path's text is used, except in the package test.
        program = home.path() + "/Program Folder/Zorvane";
        icon = home.path() + "/Program Folder/Icons/ZorvaneData.ico";
        // This also creates the program's own folder, where later tests put the program and its
        // SVG icon.
        QDir().mkpath(QFileInfo(icon).absolutePath());
        // The icon is 32 pixels wide on purpose: the installed PNG must be 48, so it has to be
        // scaled.
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(icon, "ICO"));
    }
    void TearDown() override
    {
        qputenv("HOME", oldHome);
        // qgetenv gives an empty array for an unset variable as well as for an empty one, so both
        // are restored as unset.
        if (oldData.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldData);
        RegFixture::TearDown();
    }
    void associate(const QString &type = "Zorvane Data File")
    {
        reg->Associate("Zorvane", ".zvd", type, icon, "", program);
    }
    // A file that cannot be read gives empty text, so a check that it contains something fails and
    // needs no separate test for existence.
    QString read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The marker text tells a value that is missing from one that is stored but empty.
    QString root(const QString &path) { return zv::reg::GetString(Hive::ClassesRoot, path, "").value_or("<missing>"); }

    zvtest::TempDir home;
    QByteArray oldHome, oldData;
    QString data, program, icon;
    // These paths are relative to the data folder. Title and extension together make
    // "zorvane-zvd", while the application entry is named after the title alone.
    const QString mimeXml = "/mime/packages/zorvane-zvd.xml";
    const QString desktop = "/applications/zorvane.desktop";
    const QString png = "/icons/hicolor/48x48/mimetypes/application-x-zorvane-zvd.png";
};

TEST_F(AssociateTest, WritesTheTypeWithAQuotedCommand)
{
    associate();
    EXPECT_EQ(root("Zorvane"), "Zorvane Data File");
    EXPECT_EQ(root(".zvd"), "Zorvane");
    EXPECT_EQ(root("Zorvane\\shell\\open\\command"), "\"" + program + "\" \"%1\"");
    EXPECT_EQ(root("Zorvane\\DefaultIcon"), icon);

    // Arguments of the caller's own are trimmed and take the place of the default "%1", which is
    // not added a second time.
    reg->Associate("Zorvane", ".zvd", "Zorvane Data File", "", "  -open \"%1\"  ", program);
    EXPECT_EQ(root("Zorvane\\shell\\open\\command"), "\"" + program + "\" -open \"%1\"");
}

TEST_F(AssociateTest, WritesTheDesktopFilesOnlyWhenMissingOrChanged)
{
    associate();
    const QString xml = read(data + mimeXml);
    EXPECT_TRUE(xml.contains("<mime-type type=\"application/x-zorvane-zvd\">")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<comment>Zorvane Data File</comment>"));
    EXPECT_TRUE(xml.contains("<glob pattern=\"*.zvd\"/>"));
    EXPECT_TRUE(xml.contains("<icon name=\"application-x-zorvane-zvd\"/>"));
    EXPECT_EQ(QImage(data + png).size(), QSize(48, 48));
    const QString entry = read(data + desktop);
    EXPECT_TRUE(entry.contains("Exec=\"" + program + "\" %f\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("MimeType=application/x-zorvane-zvd;\n"));
    EXPECT_TRUE(entry.contains("Icon=" + data + png + "\n"));

    // The cache exists only where this tool is installed. Without it stat fails and leaves zeros,
    // so the cache stamps compared below are equal anyway.
    const bool hasUpdater = !QStandardPaths::findExecutable("update-mime-database").isEmpty();
    if (hasUpdater) {
        EXPECT_TRUE(QFileInfo::exists(data + "/mime/mime.cache"));
    }
    // A rewrite replaces the file (new inode) or at least touches it.
    auto stamp = [&](const QString &rel) {
        struct stat st {};
        ::stat(QFile::encodeName(data + rel).constData(), &st);
        // Inode and time in nanoseconds: 2 s and 5 ns give 2000000005. The LL suffix keeps the
        // product in 64 bits.
        return std::pair(st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec);
    };
    const auto xmlStamp = stamp(mimeXml), entryStamp = stamp(desktop), pngStamp = stamp(png);
    const auto cacheStamp = stamp("/mime/mime.cache");
    // File times advance in coarse steps, so without this pause a rewrite could carry the same
    // time as the first write.
    QThread::msleep(20);

    associate(); // nothing changed: nothing written, the cache not rebuilt
    EXPECT_EQ(stamp(mimeXml), xmlStamp);
    EXPECT_EQ(stamp(desktop), entryStamp);
    EXPECT_EQ(stamp(png), pngStamp);
    EXPECT_EQ(stamp("/mime/mime.cache"), cacheStamp);

    // The type's text appears in both files, so a new one must cause both to be rewritten.
    associate("Zorvane Portfolio");
    EXPECT_TRUE(read(data + mimeXml).contains("<comment>Zorvane Portfolio</comment>"));
    EXPECT_TRUE(read(data + desktop).contains("Comment=Zorvane Portfolio\n"));
}

TEST_F(AssociateTest, TheEntryNamesTheProgramIconShippedBesideTheProgram)
{
    const QString shipped = home.path() + "/Program Folder/Icons/Zorvane.svg";
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"/>";
    QFile out(shipped);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(svg);
    // Closing flushes the buffered bytes, so Associate finds the whole icon on disk.
    out.close();

    associate();
    const QString installed = data + "/icons/hicolor/scalable/apps/zorvane.svg";
    EXPECT_EQ(read(installed).toUtf8(), svg);
    const QString entry = read(data + desktop);
    EXPECT_TRUE(entry.contains("Icon=" + installed + "\n")) << entry.toStdString();
    // The shipped icon replaces the line for the data file's PNG and does not add a second one.
    EXPECT_EQ(entry.count("Icon="), 1);
    // The data files keep their own icon.
    EXPECT_TRUE(read(data + mimeXml).contains("<icon name=\"application-x-zorvane-zvd\"/>"));
}

TEST_F(AssociateTest, TheDesktopCommandQuotesSpecialCharacters)
{
    // A percent sign starts a field code in Exec, so it is doubled. The dollar sign gets a
    // backslash because of the quotes, and that backslash is doubled by the entry format's own
    // escaping: $x ends as two backslashes and $x, written as four in the C++ literal.
    reg->Associate("Zorvane", ".zvd", "Zorvane Data File", "", "", "/opt/50% off/$x/Zorvane");
    EXPECT_TRUE(read(data + desktop).contains("Exec=\"/opt/50%% off/\\\\$x/Zorvane\" %f\n"))
        << read(data + desktop).toStdString();
    EXPECT_FALSE(read(data + desktop).contains("Icon=")); // no icon given
}

TEST_F(AssociateTest, APackagesEntryForThisProgramGetsNoUserCopy)
{
    // The package's files in the system's data folder, its entry starting the program from the PATH.
    const QString system = home.path() + "/usr/share", bin = home.path() + "/usr/bin";
    QDir().mkpath(system + "/applications");
    QDir().mkpath(bin);
    // The PATH search needs an existing, executable file. The link is called "zorvane" and the
    // file "Zorvane", so the two match only when the link is followed.
    QFile exe(program);
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();
    ASSERT_TRUE(
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(QFile::link(program, bin + "/zorvane"));
    const QByteArray oldPath = qgetenv("PATH"), oldDirs = qgetenv("XDG_DATA_DIRS");
    // The new folder comes first so that its link is found before any installed program, and the
    // old PATH stays for the tools that Associate may need.
    qputenv("PATH", bin.toUtf8() + ":" + oldPath);
    // Replaced, not extended, so that entries installed on the test machine play no part.
    qputenv("XDG_DATA_DIRS", system.toUtf8());
    // The file object closes at the end of the lambda, so the entry is complete before associate()
    // runs.
    auto packageEntry = [&](const QString &exec) {
        QFile entry(system + desktop);
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
        entry.write(("[Desktop Entry]\nType=Application\nName=Zorvane\nExec=" + exec + " %f\n").toUtf8());
    };

    packageEntry("zorvane");
    associate();
    EXPECT_EQ(root(".zvd"), "Zorvane"); // the settings store's side as ever
    EXPECT_FALSE(QFileInfo::exists(data + desktop));
    EXPECT_FALSE(QFileInfo::exists(data + mimeXml));
    EXPECT_FALSE(QFileInfo::exists(data + png));

    // A package's entry for another copy of the program does not stand for this one.
    packageEntry("\"/opt/other/Zorvane\"");
    associate();
    EXPECT_TRUE(read(data + desktop).contains("Exec=\"" + program + "\" %f\n"));
    EXPECT_TRUE(QFileInfo::exists(data + mimeXml));

    // TearDown restores only HOME and XDG_DATA_HOME, so these two are put back here.
    qputenv("PATH", oldPath);
    if (oldDirs.isEmpty())
        qunsetenv("XDG_DATA_DIRS");
    else
        qputenv("XDG_DATA_DIRS", oldDirs);
}

TEST_F(AssociateTest, AnEmptyTitleWritesNothing)
{
    // SetUp does not create the data folder, so its absence afterwards shows that no desktop file
    // was written either.
    reg->Associate("", ".zvd", "Zorvane Data File", icon, "", program);
    EXPECT_FALSE(zv::reg::KeyExists(Hive::ClassesRoot, ".zvd"));
    EXPECT_FALSE(QFileInfo::exists(data));
}

} // namespace
