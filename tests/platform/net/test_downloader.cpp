/*
 * Drives a Downloader against a local HTTP server and compares what it signals, stores and reports
 * with the reply that was served. A test sets up replies by path, points Url and sometimes
 * LocalFile at them, then makes one call and checks the results straight after it. That works only
 * because the calls return after the transfer has ended, with the signals already delivered. The
 * cases cover block sizes, file information, an unreachable host, cancelling, and a timeout.
 */
#include "net/Downloader.h"

#include "LocalHttpServer.h"
#include "TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

using zv::net::Downloader;
using zvtest::HttpReply;
using zvtest::LocalHttpServer;

namespace {

// The lambdas in watch() capture the address of this object, so it must not be copied or moved
// afterwards and must be alive whenever the watched Downloader emits.
struct Events {
    QList<std::int32_t> progress;
    QStringList errors;
    QList<std::int32_t> cancelled;
    int complete = 0;

    void watch(Downloader &d)
    {
        QObject::connect(&d, &Downloader::DownloadProgress, [this](std::int32_t n) { progress << n; });
        QObject::connect(&d, &Downloader::DownloadError, [this](const QString &e) { errors << e; });
        QObject::connect(&d, &Downloader::DownloadCancelled, [this](std::int32_t n) { cancelled << n; });
        QObject::connect(&d, &Downloader::DownloadComplete, [this] { ++complete; });
    }
};

// The letters repeat every 26 bytes and 2048 is not a multiple of 26 (it leaves 20), so
// neighbouring blocks differ and a swapped or repeated block shows up in the comparison.
QByteArray Bytes(int n)
{
    QByteArray b(n, 'x');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>('a' + i % 26);
    return b;
}

} // namespace

struct BlockCase {
    // progress holds the running total after each read, the final empty one included; lastBlock is
    // the length of the last read that brought data.
    int size;
    QList<std::int32_t> progress;
    int lastBlock;
};

class DownloadBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(DownloadBlocks, ReadsInBlocksOf2048WithAFinalEmptyRead)
{
    const BlockCase c = GetParam();
    LocalHttpServer server;
    HttpReply reply;
    reply.body = Bytes(c.size);
    server.setReply("/file.bin", reply);
    zvtest::TempDir dir;
    // A longer old file must end up exactly as long as the new body.
    {
        QFile old(dir.file("out.bin"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(9000, 'z'));
    }

    Downloader d;
    Events ev;
    ev.watch(d);
    d.Url = server.baseUrl() + "file.bin";
    d.LocalFile = dir.file("out.bin");
    d.StartDownload();

    EXPECT_EQ(ev.progress, c.progress);
    EXPECT_EQ(ev.complete, 1);
    EXPECT_TRUE(ev.errors.isEmpty());
    QFile out(dir.file("out.bin"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), reply.body);
    // DataReturn() keeps the last block that held data, not the empty read after it: for 5000
    // bytes that is the final 904. In Qt a null QString equals an empty one, so the other branch
    // accepts either.
    if (c.lastBlock > 0)
        EXPECT_EQ(d.DataReturn(), QString::fromLatin1(reply.body.right(c.lastBlock)));
    else
        EXPECT_EQ(d.DataReturn(), QString());
    // The download asked about the file first.
    ASSERT_GE(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].method, "HEAD");
    EXPECT_EQ(server.requests()[1].method, "GET");
    EXPECT_EQ(d.FileSize(), c.size);
}

// 5000 bytes arrive as 2048 + 2048 + 904, and the empty read repeats the total 5000. 4096 fills
// two blocks exactly and still gets its empty read; an empty body gives a single 0.
INSTANTIATE_TEST_SUITE_P(Sizes, DownloadBlocks,
                         ::testing::Values(BlockCase{5000, {2048, 4096, 5000, 5000}, 904},
                                           BlockCase{4096, {2048, 4096, 4096}, 2048}, BlockCase{0, {0}, 0}));

TEST(Downloader, InformationTellsSizeDateAndExistence)
{
    LocalHttpServer server;
    HttpReply found;
    found.headers = {{"Last-Modified", "Tue, 01 Dec 2026 10:00:00 GMT"}};
    found.body = "abc";
    server.setReply("/found", found);
    HttpReply missing;
    missing.status = 404;
    missing.reason = "File Not Found";
    server.setReply("/missing", missing);
    HttpReply otherMissing;
    otherMissing.status = 404;
    otherMissing.reason = "Not Found";
    server.setReply("/other", otherMissing);
    HttpReply chunked;
    chunked.withLength = false;
    server.setReply("/nolength", chunked);

    Downloader d;
    d.Url = server.baseUrl() + "found";
    d.RequestInformation();
    EXPECT_TRUE(d.FileExists());
    EXPECT_EQ(d.FileSize(), 3);
    EXPECT_EQ(d.LastModified(), "Tue, 01 Dec 2026 10:00:00 GMT");

    // The same object is asked again, so the date of the earlier reply must be replaced, not left
    // standing.
    d.Url = server.baseUrl() + "missing";
    d.RequestInformation();
    EXPECT_FALSE(d.FileExists());
    EXPECT_EQ(d.LastModified(), "Not Available");

    d.Url = server.baseUrl() + "other";
    d.RequestInformation();
    EXPECT_TRUE(d.FileExists()) << "only the exact status line tells a missing file";

    d.Url = server.baseUrl() + "nolength";
    d.RequestInformation();
    EXPECT_EQ(d.FileSize(), -1);

    // A file beyond 2 GiB keeps its size.
    HttpReply big;
    // The length header is written by hand because the body is empty. 5000000000 is above
    // 4294967295, so a 32-bit size would be cut short.
    big.withLength = false;
    big.headers = {{"Content-Length", "5000000000"}};
    server.setReply("/big", big);
    d.Url = server.baseUrl() + "big";
    d.RequestInformation();
    EXPECT_EQ(d.FileSize(), 5000000000LL);
}

TEST(Downloader, UnreachableHostIsReportedByEventAndLeavesTheFileAlone)
{
    // A port nobody listens on: bind a server, then close it.
    quint16 port;
    {
        LocalHttpServer gone;
        port = gone.port();
    }
    zvtest::TempDir dir;
    {
        QFile keep(dir.file("keep.txt"));
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("keep");
    }
    Downloader d;
    Events ev;
    ev.watch(d);
    d.Url = QStringLiteral("http://127.0.0.1:%1/x").arg(port);
    d.LocalFile = dir.file("keep.txt");
    d.StartDownload();
    EXPECT_EQ(ev.errors, QStringList{"Could not find Url"});
    EXPECT_FALSE(d.FileExists());
    EXPECT_EQ(d.FileSize(), -1);
    QFile keep(dir.file("keep.txt"));
    ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
    // The old text survives only if the local file is not truncated before the host has answered.
    EXPECT_EQ(keep.readAll(), "keep");
}

TEST(Downloader, CancelDuringADownloadStopsAtTheNextYield)
{
    LocalHttpServer server;
    HttpReply big;
    big.body = Bytes(20000);
    server.setReply("/big", big);
    Downloader d;
    Events ev;
    ev.watch(d);
    // Connected after watch(), so the event is recorded before the cancel is asked for. 20000
    // bytes need ten blocks, which leaves plenty to stop after the first.
    QObject::connect(&d, &Downloader::DownloadProgress, [&d](std::int32_t n) {
        if (n >= 2048)
            d.CancelDownload();
    });
    d.Url = server.baseUrl() + "big";
    d.StartDownload();
    EXPECT_EQ(ev.complete, 0);
    // Fatal, because the next lines index the list.
    ASSERT_EQ(ev.cancelled.size(), 3);
    EXPECT_EQ(ev.cancelled[0], 0);
    EXPECT_EQ(ev.cancelled[1], 0);
    EXPECT_EQ(ev.cancelled[2], 2048);
    // Resume right after a cancel does nothing until a fresh start.
    const int before = server.requests().size();
    d.ResumeDownload();
    EXPECT_EQ(server.requests().size(), before);
}

TEST(Downloader, KeepsTheBodyInMemoryWhenNoFileIsGivenAndTimesOut)
{
    LocalHttpServer server;
    HttpReply line;
    line.body = "hello";
    server.setReply("/line", line);
    HttpReply silent;
    silent.silent = true;
    server.setReply("/silent", silent);

    Downloader d;
    d.Url = server.baseUrl() + "line";
    d.StartDownload();
    EXPECT_EQ(d.Body(), "hello");
    EXPECT_EQ(d.StatusCode(), 200);

    Downloader slow;
    Events ev;
    ev.watch(slow);
    slow.SetTimeout(300);
    slow.Url = server.baseUrl() + "silent";
    slow.StartDownload();
    // A timeout gives the same error text as an unreachable host; only FailureText() names the
    // time limit.
    EXPECT_EQ(ev.errors, QStringList{"Could not find Url"});
    EXPECT_TRUE(slow.FailureText().contains("300 ms"));
}
