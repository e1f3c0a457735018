/*
 * Runs the browser window against a small web server inside the test and follows it through its
 * address box. The server offers two pages and an address that redirects, and its first page is
 * stored as the home page. Loading goes on in the background, so the tests wait for the expected
 * address or title before the next step. The last test takes the web view away and records what is
 * handed to the desktop instead.
 */
#include "AppEnvironment.h"
#include "LocalHttpServer.h"
#include "common/modForms.h"
#include "shell/ProductPages.h"
#include "shell/frmBrowser.h"
#include "ui/Desktop.h"
#include "ui/TestBackend.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

// The test runs as root on the build machines: the engine's sandbox cannot start there.
const bool kNoSandbox = [] {
    // Set while the program's globals are initialised, so both variables are in place before a
    // test creates a web view.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    return true;
}();

// The title repeats the body text, so a test can tell from the title which page has loaded.
zvtest::HttpReply page(const QByteArray &title)
{
    zvtest::HttpReply r;
    r.headers = {{"Content-Type", "text/html"}};
    r.body = "<html><head><title>" + title + "</title></head><body>" + title + "</body></html>";
    return r;
}

class BrowserTest : public testing::Test {
protected:
    void SetUp() override
    {
        Q_UNUSED(kNoSandbox);
        server.setReply("/one", page("One"));
        server.setReply("/two", page("Two"));
        // A request for /old is answered with 302 and sent on to /two, so the address typed and
        // the address reached differ.
        zvtest::HttpReply moved;
        moved.status = 302;
        moved.reason = "Found";
        moved.headers = {{"Location", "/two"}};
        server.setReply("/old", moved);
        Settings().SaveSetting("Config", "WebSiteURL", server.baseUrl() + "one");
    }
    void TearDown() override
    {
        Forms::UnloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Polls for up to 20 seconds, because the box changes only when the engine reports the
    // navigation.
    static bool addressIs(frmBrowser *w, const QString &url)
    {
        return QTest::qWaitFor([&] { return w->txtAddress->text() == url; }, 20000);
    }

    zvtest::AppEnvironment env;
    zv::ui::TestBackend ui;
    zvtest::LocalHttpServer server;
};

} // namespace

TEST_F(BrowserTest, AddressBoxFollowsNavigationAndHistory)
{
    auto *w = new frmBrowser();
    w->StartingAddress = server.baseUrl() + "one";
    w->show();
    ASSERT_NE(w->m_WebControl, nullptr);
    EXPECT_EQ(w->m_WebControl->objectName(), "webctl");
    EXPECT_EQ(w->txtAddress->text(), server.baseUrl() + "one");
    // The box shows the address before anything has loaded; the title proves that the page is
    // there and in the history.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->m_WebControl->title() == "One"; }, 20000));

    // Typed address that the server moves: the box ends with where the browser landed.
    w->txtAddress->setText(server.baseUrl() + "old");
    QTest::keyClick(w->txtAddress, Qt::Key_Return);
    ASSERT_TRUE(addressIs(w, server.baseUrl() + "two"));

    w->tbToolBar_ButtonClick("Back");
    ASSERT_TRUE(addressIs(w, server.baseUrl() + "one"));
    // If this click did anything, Forward would not end on the second page.
    w->tbToolBar_ButtonClick("Back"); // start of the history: nothing happens
    w->tbToolBar_ButtonClick("Forward");
    ASSERT_TRUE(addressIs(w, server.baseUrl() + "two"));
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(BrowserTest, WithoutAStartingAddressTheHomePageLoadsAndTheBoxFollowsIt)
{
    auto *w = new frmBrowser();
    w->show();
    // The box is empty until the home page reports its address.
    EXPECT_TRUE(w->txtAddress->text().isEmpty());
    ASSERT_TRUE(addressIs(w, server.baseUrl() + "one"));
    // A window too small for the browser leaves it where it was.
    const QRect before = w->m_WebControl->geometry();
    w->resize(40, 20);
    EXPECT_EQ(w->m_WebControl->geometry(), before);
}

TEST_F(BrowserTest, WithoutABrowserEngineTheDesktopOpensTheAddress)
{
    // A factory returning null stands for a missing engine. It is swapped before the form is built
    // and put back before the first assertion, so a failure cannot leave it in place for other
    // tests.
    const frmBrowser::ViewFactory previous = frmBrowser::SetViewFactory([](QWidget *) { return nullptr; });
    zv::ui::DesktopRecorder desktop;
    auto *w = new frmBrowser();
    w->StartingAddress = "https://example.com/start";
    w->show();
    frmBrowser::SetViewFactory(previous);
    ASSERT_EQ(desktop.Requests().size(), 1);
    EXPECT_EQ(desktop.Requests()[0].url.toString(), "https://example.com/start");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->m_WebControl, nullptr);
    // With no web view the button must do nothing, without a message.
    w->tbToolBar_ButtonClick("Back");
    EXPECT_TRUE(ui.Messages().empty());
}
