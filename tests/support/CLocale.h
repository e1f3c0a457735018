#pragma once
// The C library in a user's locale, as Qt's start-up leaves a process the user starts: every part of the
// process's locale (numbers, money, characters ...) set to the one named, and the earlier ones put back
// at the end. A locale the system has not generated is built once with localedef into the build tree and
// found through LOCPATH.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <optional>

namespace zvtest {

// The environment of a process started in `name` ("de_DE.UTF-8"), LOCPATH included where the locale had to
// be built; nothing when it cannot be had.
std::optional<QProcessEnvironment> LocaleEnvironment(const QString &name);

class CLocale {
public:
    explicit CLocale(const QString &name);
    ~CLocale();
    CLocale(const CLocale &) = delete;
    CLocale &operator=(const CLocale &) = delete;
    // False when the locale could not be had: the process's locale is as it was.
    bool Available() const { return available_; }

private:
    QByteArray before_;
    std::optional<QByteArray> locpath_;
    bool available_ = false;
};

} // namespace zvtest
