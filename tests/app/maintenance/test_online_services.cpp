// The maker's site as the program reads it: the version order, the version page, the addresses, and
// requests against a loopback server.
#include "AppEnvironment.h"
#include "LocalHttpServer.h"
#include "QStringPrinter.h"
#include "common/InternetState.h"
#include "maintenance/OnlineServices.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

using namespace maintenance;

// Versions are compared part by part as numbers, so 4.1.9 is older than 4.1.10. A part that is
// missing counts as 0, which makes 4.1 equal to 4.1.0. So does one that starts with a letter:
// 4.x.2 beats 4.0.1 but not 4.0.3, and v5 beats nothing here. Digits before letters still count,
// as in 24beta. An empty or blank offer is never newer.
TEST(OnlineServices, TheVersionOrder)
{
    const struct {
        const char *offered, *mine;
        bool update;
    } cases[] = {
        {"4.1.24", "4.1.23", true},     {"4.1.23", "4.1.23", false}, {"3.9.99", "4.1.23", false},
        {"5.0.0", "4.9.9", true},       {"4.2.0", "4.1.99", true},   {"4.1.9", "4.1.10", false},
        {"4.1", "4.1.0", false},        {"4.1", "4.0.9", true},      {"4.x.2", "4.0.1", true},
        {"4.x.2", "4.0.3", false},      {"", "4.1.23", false},       {"  ", "4.1.23", false},
        {"4.1.24beta", "4.1.23", true}, {"v5", "4.1.23", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsNewerVersion(c.offered, c.mine), c.update) << c.offered << " over " << c.mine;
}

TEST(OnlineServices, TheVersionPageFirstRowOnly)
{
    // The second row carries a higher version on purpose: a reader that took the last or the
    // highest row would return 9.9.9.
    const QByteArray rowset =
        "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:rs='urn:schemas-microsoft-com:rowset' "
        "xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'><s:ElementType name='row'/></s:Schema>"
        "<rs:data><z:row Version='4.1.24' Exe_Name='ZorvaneSetup.exe'/><z:row Version='9.9.9' Exe_Name='x'/>"
        "</rs:data></xml>";
    const auto row = ReadVersionPage(rowset);
    // Stops the test when no row was found, as the lines after it dereference the optional.
    ASSERT_TRUE(row);
    EXPECT_EQ(row->version, "4.1.24");
    EXPECT_EQ(row->exeName, "ZorvaneSetup.exe");
    // A row without Version reads as an empty version.
    const auto empty = ReadVersionPage("<xml xmlns:z='#RowsetSchema'><z:row Exe_Name='a.exe'/></xml>");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->version, "");
    // No result is a different answer from a row with an empty version. It is given for a rowset
    // without rows, for HTML that is not well-formed XML, for a page that declares an entity, for
    // an empty page and for bare text.
    for (const char *page : {"<xml xmlns:z='#RowsetSchema'><rs:data/></xml>",
                             "<html><head><title>Oops</title></head><body><p>Server error<br></body></html>",
                             "<!DOCTYPE x [<!ENTITY v \"9.9.9\">]><xml xmlns:z='#RowsetSchema'><z:row "
                             "Version='&v;'/></xml>",
                             "", "4.1.24"})
        EXPECT_FALSE(ReadVersionPage(page)) << page;
}

// The file name comes from the version page, so only a bare name may become part of an address.
TEST(OnlineServices, OnlyAPlainInstallerNameGetsAnAddress)
{
    // The base address may come with or without its closing slash; one slash results either way,
    // and the blanks are escaped.
    EXPECT_EQ(InstallerAddress("https://site.example", "Zorvane Setup 4.1.exe").value_or(""),
              "https://site.example/updates/Zorvane%20Setup%204.1.exe");
    // Left unescaped, the hash sign would start a fragment and the question mark a query, and the
    // server would be asked for another file.
    EXPECT_EQ(InstallerAddress("https://site.example/", "a#b?c.exe").value_or(""),
              "https://site.example/updates/a%23b%3Fc.exe");
    // Refused are names with no file in them, names with a slash, backslash or colon that could
    // lead to another folder or scheme, and a name with a line break.
    for (const char *hostile :
         {"", ".", "../evil.sh", "..", "a/b.exe", "a\\b.exe", "http://evil.example/x.exe", "file:x", "a\nb.exe"})
        EXPECT_FALSE(InstallerAddress("https://site.example/", hostile)) << hostile;
}

// Every test gets a server of its own, so the requests counted are those of that test alone. The
// internet state is shared by the whole process, so TearDown lifts the forced value again.
class OnlineRequests : public testing::Test {
protected:
    void SetUp() override { InternetState::SetForTest(true); }
    void TearDown() override { InternetState::SetForTest(std::nullopt); }
    zvtest::AppEnvironment env;
    zvtest::LocalHttpServer server;
};

// Sends a report with characters that have a meaning in a query, then decodes the request line the
// server saw. The fields of ErrorReport arrive in order as FN, LN, V, email, SB and Error.
TEST_F(OnlineRequests, TheReportDecodesBackUnchangedAtTheServer)
{
    server.setReply("/zorvane/errorreport.asp", {});
    ErrorReport r{"A&B=C #", "O'Neil + Sons", "4.1.23", "", "Type mismatch", "line one\r\nline two\nthree ünï"};
    const Fetched sent = Fetch(ErrorReportAddress(server.baseUrl(), r), 3000);
    EXPECT_EQ(sent.error, 0) << sent.why.toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray target = server.requests().at(0).target;
    ASSERT_TRUE(target.startsWith("/zorvane/errorreport.asp?FN=")) << target.constData();
    const QUrlQuery query(QString::fromLatin1(target.mid(target.indexOf('?') + 1)));
    const auto value = [&query](const char *key) {
        return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    };
    // An ampersand sent unescaped would split the first name and raise this count above 6.
    EXPECT_EQ(query.queryItems().size(), 6);
    EXPECT_EQ(value("FN"), "A&B=C #");
    EXPECT_EQ(value("LN"), "O'Neil + Sons");
    EXPECT_EQ(value("V"), "4.1.23");
    EXPECT_EQ(value("email"), "");
    EXPECT_EQ(value("SB"), "Type mismatch");
    // The report writes a carriage return with its line feed as the letters "aso", while a line
    // feed alone is kept and arrives as itself.
    EXPECT_EQ(value("Error"), QString::fromUtf8("line oneasoline two\nthree ünï"));
}

TEST_F(OnlineRequests, AnythingButATwoHundredIsUnreachable)
{
    zvtest::HttpReply missing;
    missing.status = 404;
    missing.reason = "Not Found";
    server.setReply("/missing", missing);
    zvtest::HttpReply silent;
    // The server takes this request and never answers, so only the 300 ms given to Fetch below
    // ends the wait.
    silent.silent = true;
    server.setReply("/silent", silent);
    zvtest::HttpReply unsized;
    unsized.withLength = false;
    unsized.body = "<xml xmlns:z='#RowsetSchema'><z:row Version='4.1.24' Exe_Name='a.exe'/></xml>";
    server.setReply("/zorvane/check_version.asp", unsized);
    // A wrong status, a server that stays silent and a refused connection all end in the same
    // error, so callers need only one test for failure.
    EXPECT_EQ(Fetch(server.baseUrl() + "missing", 3000).error, ServerUnreachable);
    EXPECT_EQ(Fetch(server.baseUrl() + "silent", 300).error, ServerUnreachable);
    EXPECT_EQ(Fetch("http://127.0.0.1:1/none", 3000).error, ServerUnreachable);
    // A body without Content-Length is read to its end.
    const Fetched page = Fetch(VersionPageAddress(server.baseUrl()), 3000);
    EXPECT_EQ(page.error, 0);
    EXPECT_EQ(page.body, unsized.body);
}

TEST_F(OnlineRequests, TheStartUpCheck)
{
    server.setReply("/zorvane/check_version.asp",
                    {200, "OK", {}, "<xml xmlns:z='#RowsetSchema'><z:row Version='4.1.24' Exe_Name='a.exe'/></xml>"});
    EXPECT_TRUE(CheckForUpdate(server.baseUrl(), "4.1.23"));
    EXPECT_FALSE(CheckForUpdate(server.baseUrl(), "4.1.24"));
    InternetState::SetForTest(false);
    // The number of requests is noted first, so the check can show that an offline start asks the
    // server nothing, and not merely that it answers no.
    const auto asked = server.requests().size();
    EXPECT_FALSE(CheckForUpdate(server.baseUrl(), "4.1.23"));
    EXPECT_EQ(server.requests().size(), asked);
    InternetState::SetForTest(true);
    // A server that cannot be reached and a page without a version row both count as no update, so
    // neither disturbs the start.
    EXPECT_FALSE(CheckForUpdate("http://127.0.0.1:1/", "4.1.23"));
    server.setReply("/zorvane/check_version.asp", {200, "OK", {}, "<html><body>maintenance</body></html>"});
    EXPECT_FALSE(CheckForUpdate(server.baseUrl(), "4.1.23"));
}

} // namespace
