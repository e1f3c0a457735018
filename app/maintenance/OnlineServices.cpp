/*
 * Builds the addresses of a site's pages, fetches a page into memory and judges whether the
 * version it offers is newer. CheckForUpdate ties the parts together: connection state,
 * VersionPageAddress, Fetch, ReadVersionPage, then IsNewerVersion. The address builders share Base
 * for the joining slash and, where outside text goes in, Encoded. Nothing is kept between calls;
 * results and failures travel in the returned values.
 */
#include "maintenance/OnlineServices.h"

#include "common/InternetState.h"
#include "common/capplog.h"
#include "net/Downloader.h"
#include "runtime/Error.h"

#include <QStringList>
#include <QUrl>
#include <QXmlStreamReader>

namespace maintenance {

namespace {

// 1,048,576 bytes, the body limit Fetch hands to the downloader.
constexpr qint64 kMaxPage = 1 << 20;

QString Base(const QString &base)
{
    return base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
}

// Percent-encoding covers "&", "=", "/" and "?", so a value cannot end its query parameter early
// or add a path segment.
QString Encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Reads the leading digits only: "10b" gives 10, while "b10" or a part past the end of the list
// gives 0.
long Part(const QStringList &parts, int i)
{
    if (i >= parts.size())
        return 0;
    const QString &p = parts.at(i);
    qsizetype n = 0;
    // isDigit also accepts digits of other scripts; the bound of 128 keeps to 0-9.
    while (n < p.size() && p.at(n).isDigit() && p.at(n).unicode() < 128)
        ++n;
    // Beyond nine digits no version part means anything; they read as the largest.
    return n == 0 ? 0 : n > 9 ? 999999999 : p.left(n).toLong();
}

} // namespace

std::optional<VersionRow> ReadVersionPage(const QByteArray &page)
{
    QXmlStreamReader xml(page);
    // Malformed XML also ends this loop, since the reader reports its end after an error; the
    // answer is then nullopt unless a row came first.
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // A document type could declare entities; the page has no business holding one.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return std::nullopt;
        if (token != QXmlStreamReader::StartElement)
            continue;
        // The row is known by its literal "z:" prefix or, under another prefix, by its namespace.
        const bool row = xml.qualifiedName() == QLatin1String("z:row") ||
                         (xml.name() == QLatin1String("row") && xml.namespaceUri() == QLatin1String("#RowsetSchema"));
        if (!row)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // Returns at the first row, so nothing after it is parsed. A missing attribute becomes an
        // empty string.
        return VersionRow{a.value(QLatin1String("Version")).toString().trimmed(),
                          a.value(QLatin1String("Exe_Name")).toString().trimmed()};
    }
    return std::nullopt;
}

int CompareVersions(const QString &a, const QString &b)
{
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    // Parts compare as numbers, first difference deciding: "4.1.10" is above "4.1.9", and "4.1"
    // equals "4.1.0". A fourth part is ignored.
    for (int i = 0; i < 3; ++i) {
        const long x = Part(pa, i), y = Part(pb, i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool IsNewerVersion(const QString &offered, const QString &mine)
{
    return !offered.trimmed().isEmpty() && CompareVersions(offered, mine) > 0;
}

bool IsPlainFileName(const QString &name)
{
    // Two dots are refused anywhere in the name, so "a..b.exe" fails too.
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            return false;
    return true;
}

QString VersionPageAddress(const QString &base)
{
    return Base(base) + QStringLiteral("zorvane/check_version.asp");
}

QString NewsPageAddress(const QString &base)
{
    return Base(base) + QStringLiteral("updates/updatesv41.asp");
}

std::optional<QString> InstallerAddress(const QString &base, const QString &exeName)
{
    // Checked before encoding, because percent-encoding leaves dots as they are and ".." would
    // pass through it.
    if (!IsPlainFileName(exeName))
        return std::nullopt;
    return Base(base) + QStringLiteral("updates/") + Encoded(exeName);
}

QString ErrorReportAddress(const QString &base, const ErrorReport &r)
{
    QString text = r.text;
    // Must come before encoding, which would turn the pair into "%0D%0A" and leave nothing to
    // match. A lone line feed is not replaced.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("aso"));
    const std::pair<const char *, const QString *> pairs[] = {{"FN", &r.firstName}, {"LN", &r.lastName},
                                                              {"V", &r.version},    {"email", &r.email},
                                                              {"SB", &r.subject},   {"Error", &text}};
    QString address = Base(base) + QStringLiteral("zorvane/errorreport.asp");
    QChar joint = QLatin1Char('?');
    for (const auto &[key, value] : pairs) {
        address += joint + QLatin1String(key) + QLatin1Char('=') + Encoded(*value);
        joint = QLatin1Char('&');
    }
    return address;
}

Fetched Fetch(const QString &address, int timeoutMs)
{
    Fetched f;
    zv::net::Downloader downloader;
    downloader.Url = address;
    downloader.SetTimeout(timeoutMs);
    downloader.SetMaxBodyBytes(kMaxPage);
    downloader.SetHeadFirst(false);
    QString error;
    // Connected before the start so that an error raised during the download is caught in `error`.
    QObject::connect(&downloader, &zv::net::Downloader::DownloadError, [&error](const QString &e) { error = e; });
    downloader.StartDownload();
    const int status = downloader.StatusCode();
    // A reported error outranks the status; the body is filled only for 200 to 299, so callers
    // check `error` first.
    if (!error.isEmpty()) {
        f.error = ServerUnreachable;
        f.why = error + QStringLiteral(" (") + downloader.FailureText() + QLatin1Char(')');
    } else if (status < 200 || status > 299) {
        f.error = ServerUnreachable;
        f.why = QStringLiteral("the site answered HTTP %1").arg(status);
    } else {
        f.body = downloader.Body();
    }
    downloader.Disconnect();
    return f;
}

bool CheckForUpdate(const QString &base, const QString &mine)
{
    try {
        if (!GetInternetConnectedState())
            return false;
        const Fetched page = Fetch(VersionPageAddress(base));
        if (page.error == ServerUnreachable)
            return false;
        const std::optional<VersionRow> row = ReadVersionPage(page.body);
        // A page without a row, or a row with an empty version, counts as no update.
        return row && IsNewerVersion(row->version, mine);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Module, QStringLiteral("modFunctions"), QStringLiteral("CheckForUpdate"), e, false);
    }
    return false;
}

} // namespace maintenance
