/*
 * Checks the services around the user interface: where the program's folders are, handing
 * addresses and files to the desktop, ending the program, and noticing a second running instance.
 * Recorder objects catch desktop and exit requests while they are alive, so the tests open nothing
 * and don't end the test program. Folder settings and the exit request are shared by the whole
 * process, so the tests that change them clear them again.
 */
#include "TempDir.h"
#include "ui/Desktop.h"
#include "ui/Exit.h"
#include "ui/Paths.h"
#include "ui/SingleInstance.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zv::ui;

TEST(Paths, EachFolderIsSettableAndGoesBackToTheSystemOne)
{
    zvtest::TempDir tmp;
    const Folder folders[] = {Folder::Program, Folder::Documents, Folder::Config, Folder::Data, Folder::Temp};
    for (Folder f : folders) {
        // The path is cleaned when it is set or read: "/set/./here/" comes back as "/set/here".
        // The test never makes the folder, so a path may be set before it exists.
        SetFolderPath(f, tmp.path() + "/set/./here/");
        EXPECT_EQ(FolderPath(f), tmp.path() + "/set/here");
    }
    EXPECT_EQ(DocumentsFolder(), tmp.path() + "/set/here");
    // Drops all the settings at once, which also keeps the temporary path from later tests.
    ResetFolderPaths();
    EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(DocumentsFolder(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_EQ(TempFolder(), QDir::cleanPath(QDir::tempPath()));
    SetFolderPath(Folder::Data, tmp.path());
    // An empty path takes back the setting of this one folder only, and the system's folder is
    // given again.
    SetFolderPath(Folder::Data, QString());
    EXPECT_EQ(DataFolder(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

TEST(Desktop, RequestsAreRecordedInsteadOfCarriedOut)
{
    zvtest::TempDir tmp;
    // The name is awkward on purpose: taken as address text, "#" would begin a fragment and cut
    // the file name short.
    const QString file = tmp.file("-report #1.xlsx");
    QFile(file).open(QIODevice::WriteOnly);

    DesktopRecorder desk;
    EXPECT_EQ(OpenUrl(QStringLiteral("https://quotes.example.com/q?s=BHP")), OpenResult::Opened);
    EXPECT_EQ(OpenMail(QStringLiteral(" support@example.com?bcc=x@evil ")), OpenResult::Opened);
    EXPECT_EQ(OpenFile(file), OpenResult::Opened);
    EXPECT_EQ(OpenFolder(tmp.path()), OpenResult::Opened);

    ASSERT_EQ(desk.Requests().size(), 4);
    EXPECT_EQ(desk.Requests()[0].kind, DesktopRequest::Kind::Url);
    EXPECT_EQ(desk.Requests()[0].url.toString(), QStringLiteral("https://quotes.example.com/q?s=BHP"));
    // The whole footer text is the address: no header can ride along.
    const QUrl mail = desk.Requests()[1].url;
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_FALSE(mail.hasQuery());
    // The spaces around the address are trimmed, while the question mark stays part of the path
    // instead of starting a query.
    EXPECT_EQ(mail.path(), QStringLiteral("support@example.com?bcc=x@evil"));
    EXPECT_EQ(desk.Requests()[2].kind, DesktopRequest::Kind::File);
    EXPECT_TRUE(desk.Requests()[2].url.isLocalFile());
    EXPECT_EQ(desk.Requests()[2].url.toLocalFile(), file);
    EXPECT_EQ(desk.Requests()[3].url.toLocalFile(), tmp.path());
}

TEST(Desktop, MissingTargetsAndBadAddressesAreNotHandedOn)
{
    zvtest::TempDir tmp;
    const QString file = tmp.file("a.txt");
    QFile(file).open(QIODevice::WriteOnly);
    // Bad requests are turned down before they get to the recorder, so its list is still empty at
    // the end. A path that isn't there gives NotFound; an empty or malformed one gives Failed.
    DesktopRecorder desk;
    EXPECT_EQ(OpenFile(tmp.file("missing.xls")), OpenResult::NotFound);
    EXPECT_EQ(OpenFolder(tmp.file("missing")), OpenResult::NotFound);
    EXPECT_EQ(OpenFolder(file), OpenResult::NotFound); // a file is no folder
    EXPECT_EQ(OpenFile(QString()), OpenResult::Failed);
    EXPECT_EQ(OpenUrl(QString()), OpenResult::Failed);
    EXPECT_EQ(OpenUrl(QStringLiteral("www.example.com/no scheme")), OpenResult::Failed);
    EXPECT_EQ(OpenMail(QStringLiteral("  ")), OpenResult::Failed);
    EXPECT_TRUE(desk.Requests().isEmpty());

    // Built with false, the recorder notes the request but reports that it was not carried out. It
    // takes over from the first recorder, which still exists.
    DesktopRecorder refusing(false);
    EXPECT_EQ(OpenUrl(QStringLiteral("https://example.com")), OpenResult::Failed);
    EXPECT_EQ(refusing.Requests().size(), 1);
}

TEST(Exit, IsInterceptedByTheRecorder)
{
    ExitRecorder exits;
    EXPECT_FALSE(ExitRequested());
    // With the recorder in place Exit returns, so a second call can follow. Both codes are listed,
    // and ExitCode gives the later one.
    Exit(0);
    Exit(2);
    EXPECT_EQ(exits.Codes(), (QList<int>{0, 2}));
    EXPECT_TRUE(ExitRequested());
    EXPECT_EQ(ExitCode(), 2);
}

TEST(Exit, EndsAModalWindowAndTheMainLoopWithTheCode)
{
    // A request left from an earlier test would make the checks at the end meaningless.
    ClearExitRequest();
    bool dialogEnded = false;
    // The outer timer opens the dialog once the main loop runs, and the inner one fires in the
    // dialog's loop. Exit(5) is thus called with two loops nested and has to end both: dialogEnded
    // shows that the inner one returned, and the result of exec shows the code of the outer one.
    QTimer::singleShot(0, [&] {
        QDialog dialog;
        QTimer::singleShot(0, [] { Exit(5); });
        dialog.exec();
        dialogEnded = true;
    });
    EXPECT_EQ(QCoreApplication::exec(), 5);
    EXPECT_TRUE(dialogEnded);
    EXPECT_TRUE(ExitRequested());
    EXPECT_EQ(ExitCode(), 5);
    ClearExitRequest();
}

TEST(SingleInstance, KeyDependsOnTheRootOnly)
{
    // The path is cleaned before the key is made, so a trailing slash or "./" makes no difference,
    // but the case of letters does.
    EXPECT_EQ(SingleInstanceKey("/tmp/a/registry"), SingleInstanceKey("/tmp/a/registry/"));
    EXPECT_EQ(SingleInstanceKey("/tmp/a/registry"), SingleInstanceKey("/tmp/a/./registry"));
    EXPECT_NE(SingleInstanceKey("/tmp/a/registry"), SingleInstanceKey("/tmp/b/registry"));
    EXPECT_NE(SingleInstanceKey("/tmp/a/registry"), SingleInstanceKey("/tmp/A/registry"));
}

TEST(SingleInstance, ASecondInstanceIsDetectedAndBringsTheFirstToTheFront)
{
    zvtest::TempDir rootA, rootB;
    const QString key = SingleInstanceKey(rootA.path());
    {
        SingleInstance first(key);
        ASSERT_TRUE(first.Start());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);

        // Both objects live in one process, so the check goes by the key and not by the process.
        // The failed Start is what asks the first instance to come forward.
        SingleInstance second(key);
        EXPECT_FALSE(second.Start());
        EXPECT_FALSE(second.IsRunningInstance());
        // The signal arrives through the event loop, which wait runs for up to five seconds.
        EXPECT_TRUE(activated.wait(5000));
        EXPECT_EQ(activated.count(), 1);

        // Another root is another program: it never sees the first.
        SingleInstance other(SingleInstanceKey(rootB.path()));
        EXPECT_TRUE(other.Start());
    }
    // Once the first has ended, the next start is the running instance again.
    SingleInstance next(key);
    EXPECT_TRUE(next.Start());
}
