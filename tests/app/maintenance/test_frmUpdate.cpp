// The online-services window against a loopback site: the update check, the installer's address opened
// through the desktop seam, and the error report the logger opens.
#include "LocalHttpServer.h"
#include "Portfolio.h"
#include "QStringPrinter.h"
#include "common/Globals.h"
#include "common/InternetState.h"
#include "common/Keybox.h"
#include "common/SettingsStore.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmUpdateFace.h"
#include "common/modForms.h"
#include "maintenance/Register.h"
#include "maintenance/frmUpdate.h"
#include "ui/Desktop.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace result = zv::ui::result;

namespace {

// The reply of the version page: a rowset in XML with one row, where Offer puts the version for %V
// and the installer's name for %E. The values go in unescaped, so a test value must not hold an
// apostrophe, & or <.
const QByteArray kPage = "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:rs='urn:schemas-microsoft-com:"
                         "rowset' xmlns:z='#RowsetSchema'><rs:data><z:row Version='%V' Exe_Name='%E'/></rs:data></xml>";

// Runs the window against a local server and a recorder in place of the desktop, so a test can see
// both what was requested and which addresses would have been opened. The connection state is
// forced to online and WebSiteURL points to the local server; tests of a failing connection change
// one of these before they open the window. Offer has to come before the check that is to read it.
class UpdateWindow : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        maintenance::Register();
        InternetState::SetForTest(true);
        Settings().SaveSetting("Config", "WebSiteURL", server.baseUrl());
    }
    void TearDown() override
    {
        // The forced state is static and would otherwise carry over into the next test.
        InternetState::SetForTest(std::nullopt);
        Forms::UnloadAll();
        // processEvents alone does not carry out deferred deletes here, so they are sent
        // explicitly. The rounds are repeated because a deletion or an event can post further
        // ones.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        PortfolioTest::TearDown();
    }
    void Offer(const QString &version, const QString &exe)
    {
        QByteArray page = kPage;
        page.replace("%V", version.toUtf8()).replace("%E", exe.toUtf8());
        server.setReply("/zorvane/check_version.asp", {200, "OK", {}, page});
    }
    frmUpdate *Open()
    {
        auto *w = qobject_cast<frmUpdate *>(Forms::LoadForm(frmUpdateFace::Name));
        if (w) {
            // Bounds the wait for a server that does not answer, so that a test cannot hang on it.
            w->SetTimeout(3000);
            w->show();
        }
        return w;
    }
    QList<QUrl> Opened() const
    {
        QList<QUrl> urls;
        for (const auto &r : desktop.Requests())
            urls << r.url;
        return urls;
    }
    zvtest::LocalHttpServer server;
    zv::ui::DesktopRecorder desktop;
};

TEST_F(UpdateWindow, OfflineTheCheckSaysNoConnection)
{
    // Replaces the online state from SetUp; the empty request list below shows that the check
    // stops before it contacts the server.
    InternetState::SetForTest(false);
    frmUpdate *w = Open();
    frmUpdateFace::ShowUpdateMode(w);
    frmUpdateFace::CheckForUpdate(w);
    EXPECT_EQ(w->lblYesNo->text(), "No Connection.");
    EXPECT_FALSE(w->btnUpdate->isEnabled());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UpdateWindow, AnUpdateOpensTheInstallersEncodedAddress)
{
    Offer("9.1.24", "Zorvane Setup 9.1.exe");
    frmUpdate *w = Open();
    frmUpdateFace::ShowUpdateMode(w);
    frmUpdateFace::CheckForUpdate(w);
    EXPECT_EQ(w->lblYesNo->text(), "Update Available for download.");
    EXPECT_EQ(w->lblUpdate->text(), "9.1.24");
    EXPECT_EQ(w->lblYourVersion->text(), App::Version());
    ASSERT_TRUE(w->btnUpdate->isEnabled());
    // The news page goes to the desktop browser.
    ASSERT_EQ(Opened().size(), 1);
    EXPECT_EQ(Opened().at(0).toString(), server.baseUrl() + "updates/updatesv41.asp");
    // The check itself has already opened the news page, so the installer's address is the second
    // one recorded.
    w->btnUpdate->click();
    ASSERT_EQ(Opened().size(), 2);
    // The fully encoded form is compared because the default text form of a QUrl shows %20 as a
    // blank and would hide whether the name was encoded.
    EXPECT_EQ(Opened().at(1).toString(QUrl::FullyEncoded), server.baseUrl() + "updates/Zorvane%20Setup%209.1.exe");
    EXPECT_EQ(ui->Pending(), 0);

    // The same version is no update.
    Offer(App::Version(), "a.exe");
    // The same window checks again, so this also shows that a button enabled by an earlier check
    // is disabled when the versions match.
    frmUpdateFace::CheckForUpdate(w);
    EXPECT_EQ(w->lblYesNo->text(), "No updates are currently available to download.");
    EXPECT_FALSE(w->btnUpdate->isEnabled());
}

TEST_F(UpdateWindow, AHostileInstallerNameIsRefused)
{
    Offer("9.0.0", "../../bin/evil.sh");
    frmUpdate *w = Open();
    frmUpdateFace::CheckForUpdate(w);
    // The check accepts the offer and enables the button; the installer's name is judged at the
    // click.
    ASSERT_TRUE(w->btnUpdate->isEnabled());
    const auto before = Opened().size();
    ui->Reply(result::OK);
    w->btnUpdate->click();
    EXPECT_TRUE(ui->Last().text.startsWith("The update server named an installer that cannot be used"));
    // Compared with the count before the click, since the check may have opened a page of its own.
    EXPECT_EQ(Opened().size(), before);
}

TEST_F(UpdateWindow, AnUnreachableVersionPageIsTold)
{
    // Nothing is expected to listen on port 1 of this machine, so the connection fails although
    // the state says online. That is why the text differs from the offline "No Connection.".
    Settings().SaveSetting("Config", "WebSiteURL", "http://127.0.0.1:1/");
    frmUpdate *w = Open();
    ui->Reply(result::OK);
    frmUpdateFace::CheckForUpdate(w);
    EXPECT_EQ(w->lblYesNo->text(), "No connection to update server.");
    EXPECT_TRUE(ui->Last().text.startsWith("There was a problem connecting to the update server."));
    EXPECT_EQ(ui->Last().footer, App::SupportEmail());
}

TEST_F(UpdateWindow, ALoggedErrorShowsTheReportWhichIsSentOnce)
{
    AppLog = std::make_unique<capplog>();
    AppLog->LogValues(capplog::Form, "frmTrade", "cmdSave_Click", 13, "Type mismatch", true, 7);
    ASSERT_TRUE(IsFormLoaded(frmUpdateFace::Name)) << "a shown error opens the report";
    // The logger opened the window, not the test, so it is fetched from LoadedForm.
    auto *w = qobject_cast<frmUpdate *>(LoadedForm.data());
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->fraError->isVisibleTo(w));
    EXPECT_FALSE(w->fraUpdate->isVisibleTo(w));
    EXPECT_EQ(w->TopBar->Caption(), "Error Report");
    EXPECT_EQ(w->lblSubject->text(), "Type mismatch");
    EXPECT_TRUE(w->txtError->toPlainText().contains("Err number : 13"));
    // The no-break spaces stay (the plain-text reading would turn them into blanks).
    EXPECT_TRUE(
        w->txtErrorMSG->document()->toRawText().contains(QString::fromUtf8("recent version.\u00a0 To make sure")));

    server.setReply("/zorvane/errorreport.asp", {});
    // The characters &, = and # have a meaning in an address: unencoded, & would end the value and
    // # would cut off the rest of the query.
    w->txtFirstname->setText("A&B=C #");
    w->txtLastName->setText("Smith");
    w->txtError->setPlainText("first\nsecond");
    // An empty e-mail: Yes lets the user type one, No sends anonymously.
    ui->Reply(result::Yes);
    w->btnSend->click();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(IsFormLoaded(frmUpdateFace::Name));

    // A second error refills the report and keeps what was typed.
    AppLog->LogValues(capplog::Form, "frmTrade", "cmdSave_Click", 11, "Division by zero", true, 9);
    EXPECT_EQ(w->lblSubject->text(), "Division by zero");
    EXPECT_EQ(w->txtFirstname->text(), "A&B=C #");
    // The refill writes a new report into this box, so the two known lines are put back for the
    // check of the sent text.
    w->txtError->setPlainText("first\nsecond");

    // No answers the question about the empty e-mail and OK closes the message that the report was
    // sent.
    ui->Reply(result::No).Reply(result::OK);
    w->btnSend->click();
    // One request in all: the earlier click, answered with Yes, sent nothing.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().at(0).method, "GET");
    const QByteArray target = server.requests().at(0).target;
    // QUrlQuery splits at & and = before it decodes, so the name comes back whole only if it was
    // sent encoded.
    const QUrlQuery q(QString::fromLatin1(target.mid(target.indexOf('?') + 1)));
    EXPECT_EQ(q.queryItemValue("FN", QUrl::FullyDecoded), "A&B=C #");
    EXPECT_EQ(q.queryItemValue("email", QUrl::FullyDecoded), "");
    // The line break travels as the letters "aso": "first", a new line and "second" arrive as
    // "firstasosecond".
    EXPECT_EQ(q.queryItemValue("Error", QUrl::FullyDecoded), "firstasosecond");
    EXPECT_TRUE(ui->Last().text.startsWith("Your support issue has been sent to our technical staff."));
    QCoreApplication::processEvents();
    // The window is gone from here on, so w must not be used again.
    EXPECT_FALSE(IsFormLoaded(frmUpdateFace::Name));
    AppLog.reset();
}

TEST_F(UpdateWindow, AReportThatCannotReachTheServerKeepsTheWindow)
{
    Settings().SaveSetting("Config", "WebSiteURL", "http://127.0.0.1:1/");
    frmUpdate *w = Open();
    frmUpdateFace::ShowErrorReport(w, "Type mismatch", "report", "1.0.0");
    // With an e-mail filled in, the question about sending anonymously does not come, and the one
    // queued OK goes to the connection error.
    w->txtEmail->setText("me@example.com");
    ui->Reply(result::OK);
    w->btnSend->click();
    EXPECT_EQ(ui->Last().text,
              "There was an error connecting to the server. Please check your interent connection and try agian.");
    EXPECT_TRUE(IsFormLoaded(frmUpdateFace::Name));
    EXPECT_EQ(w->txtEmail->text(), "me@example.com");
}

// Not a check: both modes, for a look by eye.
TEST_F(UpdateWindow, Screenshot)
{
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZV_SCREENSHOTS not set";
    Offer("9.1.24", "ZorvaneSetup.exe");
    frmUpdate *w = Open();
    frmUpdateFace::ShowUpdateMode(w);
    frmUpdateFace::CheckForUpdate(w);
    QCoreApplication::processEvents();
    w->grab().save(folder + "/frmUpdate_update.png");
    // The same window is switched from update to report mode, so the second picture needs no new
    // load.
    frmUpdateFace::ShowErrorReport(w, "Type mismatch", "When Occurred: today\r\nErr number : 13\r\n", "1.0.0");
    QCoreApplication::processEvents();
    w->grab().save(folder + "/frmUpdate_error.png");
}

} // namespace
