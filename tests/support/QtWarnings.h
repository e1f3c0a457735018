#pragma once
// Collects what Qt would write to the terminal as warnings (or worse) while it lives, for tests that
// hold a window to writing nothing there in normal use.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace zvtest {

class QtWarnings {
public:
    QtWarnings() : previous_(qInstallMessageHandler(&QtWarnings::Collect)) { Seen().clear(); }
    ~QtWarnings() { qInstallMessageHandler(previous_); }
    QtWarnings(const QtWarnings &) = delete;
    QtWarnings &operator=(const QtWarnings &) = delete;

    static QStringList &Seen()
    {
        static QStringList seen;
        return seen;
    }
    // The offscreen platform's notes about what it cannot do are not the program's.
    static bool Ignored(const QString &text) { return text.startsWith(QLatin1String("This plugin does not support")); }

private:
    static void Collect(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type != QtDebugMsg && type != QtInfoMsg && !Ignored(text))
            Seen().push_back(text);
    }
    QtMessageHandler previous_;
};

} // namespace zvtest
