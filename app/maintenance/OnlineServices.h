#pragma once
// The maker's site as the program uses it: the version page and the order of versions, the installer's
// address, and the error report's address. Every request has a time-out and is read from memory.
#include <QByteArray>
#include <QString>
#include <optional>

namespace maintenance {

inline constexpr int OnlineTimeoutMs = 20000;
// The error number of a page that cannot be reached: no answer, no answer in time, or not a 2xx answer.
inline constexpr long ServerUnreachable = 3709;

// The first row of the version page (a persisted rowset: the first z:row's attributes).
struct VersionRow {
    QString version;
    QString exeName;
};
std::optional<VersionRow> ReadVersionPage(const QByteArray &page);

// Negative, 0 or positive as `a` is older than, the same as or newer than `b`: major, minor, revision,
// each the number its leading digits make; a missing part reads 0.
int CompareVersions(const QString &a, const QString &b);
bool IsNewerVersion(const QString &offered, const QString &mine);

// A plain file name: no separator, no "..", no scheme.
bool IsPlainFileName(const QString &name);

// Site addresses under `base` (which ends in "/", or gets one).
QString VersionPageAddress(const QString &base);
QString NewsPageAddress(const QString &base);
// Nothing for a name that is not a plain file name; else base + "updates/" + the name percent-encoded.
std::optional<QString> InstallerAddress(const QString &base, const QString &exeName);

struct ErrorReport {
    QString firstName, lastName, version, email, subject, text;
};
// base + "zorvane/errorreport.asp?FN=..&LN=..&V=..&email=..&SB=..&Error=..", each value percent-encoded as
// UTF-8, the text's CR LF pairs written "aso".
QString ErrorReportAddress(const QString &base, const ErrorReport &report);

// One GET read into memory. `error` is ServerUnreachable when no 2xx answer came; `why` says more.
struct Fetched {
    long error = 0;
    QByteArray body;
    QString why;
};
Fetched Fetch(const QString &address, int timeoutMs = OnlineTimeoutMs);

// The start-up check: online, and the version page offers a newer version than `mine`. A page that
// cannot be reached answers false without a word; other failures are logged without a message.
bool CheckForUpdate(const QString &base, const QString &mine);

} // namespace maintenance
