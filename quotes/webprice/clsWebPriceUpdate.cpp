#include "webprice/clsWebPriceUpdate.h"

#include "net/Downloader.h"
#include "registry/Registry.h"
#include "runtime/Error.h"
#include "runtime/Value.h"

#include <QStringList>
#include <QUrl>
#include <algorithm>

namespace zvquotes {

namespace {

constexpr const char *QuotePath = "download/quotes.csv?format=sl&ext=.csv&symbols=";
// A quote line is short; anything much larger is not a quote.
constexpr qint64 MaxReplyBytes = 1 << 20;

[[noreturn]] void QuoteFailure(const QString &why)
{
    zv::Raise(zv::err::SubscriptRange, QStringLiteral("No quote: %1").arg(why));
}

// A field the number reading cannot take (one that overflows, "1e999") is a bad reply like any other,
// so the caller passes over this lot instead of ending the whole update on another error number.
double FieldNumber(const QString &field, int index)
{
    try {
        return zv::Val(field);
    } catch (const zv::Error &e) {
        const QString cause = e.Description().isEmpty() ? zv::ErrorText(e.Number()) : e.Description();
        QuoteFailure(QStringLiteral("field %1 of the quote line (\"%2\") cannot be read: %3 (error %4)")
                         .arg(index)
                         .arg(field.left(40), cause)
                         .arg(e.Number()));
    }
}

} // namespace

ZV_COM_CLASS(clsWebPriceUpdate, zv::com::CLSID_clsWebPriceUpdate, zv::com::PROGID_clsWebPriceUpdate)

clsWebPriceUpdate::clsWebPriceUpdate()
    : base_(zv::reg::ConfigString(QLatin1String(QuoteServiceSetting), QLatin1String(QuoteServiceDefault)))
{
    if (!base_.endsWith(QLatin1Char('/')))
        base_ += QLatin1Char('/');
}

clsWebPriceUpdate::~clsWebPriceUpdate() = default;

QString clsWebPriceUpdate::RequestSymbol(const QString &code, SecurityType type)
{
    if (type != zvOption)
        return code;
    QString symbol = code;
    if (symbol.startsWith(QLatin1Char('.')))
        symbol.remove(0, 1);
    return symbol + QStringLiteral(".X");
}

OHLCData clsWebPriceUpdate::ParseQuoteLine(const QString &line)
{
    const QStringList parts = line.split(QLatin1Char(','));
    // Fields are read in this order; the first one missing is a subscript error, as before.
    auto part = [&parts](int i) -> const QString & {
        if (i >= parts.size())
            zv::Raise(
                zv::err::SubscriptRange,
                QStringLiteral("Subscript out of range: the quote line has %1 fields, 9 are needed").arg(parts.size()));
        return parts.at(i);
    };
    OHLCData r;
    r.dblHigh = FieldNumber(part(6), 6);
    r.dblLow = FieldNumber(part(7), 7);
    r.dblOpen = FieldNumber(part(5), 5);
    r.dblPreClose = 0;
    r.dblVolume = FieldNumber(part(8), 8);
    r.dlbClose = FieldNumber(part(1), 1);
    r.dblChange = FieldNumber(part(4), 4);
    r.strCode = part(0);
    return r;
}

OHLCData clsWebPriceUpdate::GetData(const QString &strCode, SecurityType &iTradeType, const QString &strPasswood,
                                    const QString &strUserName)
{
    Q_UNUSED(strPasswood);
    Q_UNUSED(strUserName);
    // The symbol is typed by the user: encoded, it can only ever be the value of "symbols".
    const QString symbol = RequestSymbol(strCode, iTradeType);
    const QByteArray encoded = QUrl::toPercentEncoding(symbol);
    const QString address = base_ + QLatin1String(QuotePath) + QString::fromLatin1(encoded);

    if (!downloader_) {
        downloader_ = std::make_unique<zv::net::Downloader>();
        downloader_->ConnectType = zv::net::Preconfig;
        downloader_->SetMaxBodyBytes(MaxReplyBytes);
        // The quote is the reply to the GET: a HEAD before it would only double the requests.
        downloader_->SetHeadFirst(false);
        downloader_->SetKeepConnection(true);
    }
    zv::net::Downloader &downloader = *downloader_;
    downloader.Url = address;
    downloader.SetTimeout(timeoutMs_);
    QString error;
    const QMetaObject::Connection watch =
        QObject::connect(&downloader, &zv::net::Downloader::DownloadError, [&error](const QString &e) { error = e; });
    downloader.StartDownload();
    QObject::disconnect(watch);
    const QByteArray body = downloader.Body();
    const int status = downloader.StatusCode();
    const QString failure = downloader.FailureText();

    // Each failure names the service's address: the user who set another one sees which was asked.
    const QString service = QStringLiteral("the quote service at ") + base_;
    if (!error.isEmpty())
        QuoteFailure(QStringLiteral("%1 could not be reached: %2 (%3)").arg(service, error, failure));
    if (status >= 400)
        QuoteFailure(QStringLiteral("%1 answered HTTP %2").arg(service).arg(status));
    if (body.trimmed().isEmpty())
        QuoteFailure(service + QStringLiteral(" sent an empty reply"));

    // Only the first line is the quote; a later line must not run on into its fields.
    QString text = QString::fromLatin1(body);
    const auto eol = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    text.truncate(eol - text.cbegin());
    if (text.trimmed().startsWith(QLatin1Char('<')) || text.contains(QLatin1String("<html"), Qt::CaseInsensitive))
        QuoteFailure(service + QStringLiteral(" sent a web page, not a quote line"));
    return ParseQuoteLine(text);
}

} // namespace zvquotes
