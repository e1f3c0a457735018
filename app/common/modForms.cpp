#include "common/modForms.h"

#include "common/FitText.h"
#include "common/WindowKeys.h"
#include "common/capplog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QLibrary>
#include <QMdiSubWindow>
#include <QMetaMethod>
#include <array>
#include <utility>
#include <vector>

QPointer<QWidget> LoadedForm;

namespace Forms {
namespace {

struct Entry {
    const QObject *raw; // identity, still comparable while the object is being destroyed
    QPointer<QWidget> window;
    QString name;
};

QHash<QString, Factory> &factories()
{
    static QHash<QString, Factory> f;
    return f;
}

struct WindowLibrary {
    QString file;
    const char *registrar;
};

std::vector<WindowLibrary> &windowLibraries()
{
    static std::vector<WindowLibrary> pending;
    return pending;
}

// A window that is not known yet may be in a library not loaded yet: true when there were any to load.
bool loadedMore()
{
    if (windowLibraries().empty())
        return false;
    LoadWindowLibraries();
    return true;
}

QList<Entry> &entries()
{
    static QList<Entry> e;
    return e;
}

void forget(const QObject *raw)
{
    entries().removeIf([raw](const Entry &e) { return e.raw == raw; });
}

bool isEntered(const QWidget *w)
{
    for (const Entry &e : entries())
        if (e.raw == w)
            return true;
    return false;
}

// Ends a local event loop when the watched window is hidden.
class HideWatcher : public QObject {
public:
    explicit HideWatcher(QEventLoop &loop) : loop_(loop) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            loop_.quit();
        return false;
    }

private:
    QEventLoop &loop_;
};

// A window closed by any route (its close box, its frame's menu, a key, a button that calls close())
// unloads as Close does, so its menu item opens it afresh instead of finding it hidden. The window's
// own close handler runs first and may refuse.
class CloseUnloads : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Close || !watched->isWidgetType() || watched->property("zvUnloaded").toBool())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        QPointer<QWidget> guard(window);
        static_cast<QObject *>(window)->event(event);
        if (guard && event->isAccepted() && !guard->property("zvUnloaded").toBool() && isEntered(guard))
            Unload(guard);
        return true;
    }
};

CloseUnloads &closeUnloads()
{
    static CloseUnloads filter;
    return filter;
}

} // namespace

void registerForm(const QString &name, Factory factory)
{
    factories().insert(name, std::move(factory));
}

namespace {

// `entry` of the library `file` of the program folder, loaded once (a library already loaded is only looked
// up again); null, with the loader's reason in `why`, when either is missing.
QFunctionPointer programLibraryEntry(const QString &file, const char *entry, QString &why)
{
    QLibrary library(App::Path() + QLatin1Char('/') + file);
    const QFunctionPointer found = library.resolve(entry);
    if (!found)
        why = library.errorString();
    return found;
}

void logMissingLibrary(const QString &routine, const QString &why)
{
    LogToAppLog(capplog::Module, QStringLiteral("Register"), routine, zv::Error(429, why), false);
}

} // namespace

Factory FromLibrary(const QString &name, const QString &file, const char *creator)
{
    return [name, file, creator]() -> QWidget * {
        QString why;
        const auto create = reinterpret_cast<QWidget *(*)()>(programLibraryEntry(file, creator, why));
        if (!create) {
            logMissingLibrary(name, why);
            return nullptr;
        }
        return create();
    };
}

void AddWindowLibrary(const QString &file, const char *registrar)
{
    windowLibraries().push_back({file, registrar});
}

void LoadWindowLibraries()
{
    // Taken first: a registrar, or the log of a library that failed, may ask about windows again.
    const std::vector<WindowLibrary> pending = std::exchange(windowLibraries(), {});
    // The others still load when one is missing; the user is told of the broken installation once.
    QString missing, why;
    for (const WindowLibrary &l : pending) {
        QString reason;
        const auto registrar = reinterpret_cast<void (*)()>(programLibraryEntry(l.file, l.registrar, reason));
        if (registrar)
            registrar();
        else if (missing.isEmpty()) {
            missing = l.file;
            why = reason;
        }
    }
    if (!missing.isEmpty())
        logMissingLibrary(missing, why);
}

void unregisterForm(const QString &name)
{
    factories().remove(name);
}

bool IsRegistered(const QString &name)
{
    return factories().contains(name) || (loadedMore() && factories().contains(name));
}

QStringList RegisteredNames()
{
    loadedMore();
    QStringList names = factories().keys();
    names.sort();
    return names;
}

QWidget *NewForm(const QString &name)
{
    auto it = factories().constFind(name);
    if (it == factories().constEnd() && loadedMore())
        it = factories().constFind(name);
    if (it == factories().constEnd() || !*it)
        return nullptr;
    QWidget *w = (*it)();
    if (w)
        Enter(w, name);
    return w;
}

QWidget *LoadForm(const QString &name)
{
    for (const Entry &e : entries())
        if (e.window && e.name == name)
            return e.window;
    return NewForm(name);
}

namespace {

// 424: the caller's object is missing, the nearest of the program's errors to a window not available.
QWidget *reportMissing(QWidget *w, const QString &name, const QString &module, const QString &routine)
{
    if (!w && !IsRegistered(name) && AppLog)
        AppLog->LogValues(capplog::Form, module, routine, 424,
                          QStringLiteral("The window ") + name + QStringLiteral(" is not available."), false);
    return w;
}

} // namespace

QWidget *LoadFormFor(const QString &name, const QString &module, const QString &routine)
{
    return reportMissing(LoadForm(name), name, module, routine);
}

QWidget *NewFormFor(const QString &name, const QString &module, const QString &routine)
{
    return reportMissing(NewForm(name), name, module, routine);
}

void Enter(QWidget *window, const QString &designName)
{
    // An unloaded window stays out, even when its factory returns it after it unloaded itself.
    if (!window || isEntered(window) || window->property("zvUnloaded").toBool())
        return;
    if (window->objectName().isEmpty())
        window->setObjectName(designName);
    entries().append({window, window, designName});
    QObject::connect(window, &QObject::destroyed, [](QObject *obj) { forget(obj); });
    window->installEventFilter(&closeUnloads());
    WindowKeys::Attach(window);
    FitText::AtFirstShow(window);
}

QList<QWidget *> Loaded()
{
    QList<QWidget *> out;
    for (const Entry &e : entries())
        if (e.window)
            out.append(e.window);
    return out;
}

QString DesignName(const QWidget *window)
{
    for (const Entry &e : entries())
        if (e.raw == window)
            return e.name;
    return QString();
}

void Unload(QWidget *window)
{
    if (!window || window->property(BusyProperty).toBool())
        return;
    forget(window);
    window->setProperty("zvUnloaded", true);
    window->close();
    window->hide();
    // A document window lives in a sub-window frame of the main window, which goes with it. Hidden at once:
    // the deletion waits for the loop that asked for it, and a dialog's own loop started meanwhile (the
    // backup's, after every window is closed) would leave the empty frame on show until it ends.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget())) {
        frame->hide();
        frame->deleteLater();
    }
    window->deleteLater();
}

void UnloadAll()
{
    const QList<QWidget *> all = Loaded();
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        Unload(*it);
}

void ShowModal(QWidget *window)
{
    if (!window)
        return;
    if (auto *dialog = qobject_cast<QDialog *>(window)) {
        dialog->exec();
        return;
    }
    QPointer<QWidget> guard(window);
    QEventLoop loop;
    HideWatcher watcher(loop);
    window->installEventFilter(&watcher);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    if (window->isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (guard) {
        guard->removeEventFilter(&watcher);
        guard->setWindowModality(Qt::NonModal);
    }
}

bool CallByName(QObject *target, const char *member, const QVariantList &args)
{
    return CallByNameResult(target, member, args).has_value();
}

std::optional<QVariant> CallByNameResult(QObject *target, const char *member, const QVariantList &args)
{
    if (!target)
        return std::nullopt;
    const QMetaObject *mo = target->metaObject();
    for (int m = mo->methodCount() - 1; m >= 0; --m) {
        const QMetaMethod method = mo->method(m);
        if (method.name() != member || method.parameterCount() != args.size() || args.size() > 10)
            continue;
        QVariantList converted = args;
        std::array<QGenericArgument, 10> a;
        bool ok = true;
        for (int i = 0; i < args.size() && ok; ++i) {
            const QMetaType type = method.parameterMetaType(i);
            ok = converted[i].convert(type);
            a[static_cast<std::size_t>(i)] = QGenericArgument(type.name(), converted[i].constData());
        }
        if (!ok)
            continue;
        // A member that returns nothing answers with an invalid value; one that returns gives its value.
        const QMetaType returnType = method.returnMetaType();
        QVariant result;
        if (returnType.isValid() && returnType.id() != QMetaType::Void)
            result = QVariant(returnType, nullptr);
        const QGenericReturnArgument ret =
            result.isValid() ? QGenericReturnArgument(returnType.name(), result.data()) : QGenericReturnArgument();
        if (!method.invoke(target, Qt::DirectConnection, ret, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
                           a[9]))
            return std::nullopt;
        return result;
    }
    return std::nullopt;
}

bool SetChildText(QWidget *window, const char *label, const QString &text)
{
    QObject *child = window ? window->findChild<QObject *>(QLatin1String(label)) : nullptr;
    if (!child)
        return false;
    // A multi-line box keeps its text as plain text.
    const char *property = child->metaObject()->indexOfProperty("plainText") >= 0 ? "plainText" : "text";
    return child->setProperty(property, text);
}

} // namespace Forms

bool IsLoaded(QWidget *Window)
{
    if (!Window)
        return false;
    for (QWidget *w : Forms::Loaded()) {
        if (w == Window) {
            LoadedForm = w;
            return true;
        }
    }
    return false;
}

bool IsFormLoaded(const QString &FormName)
{
    LoadedForm = nullptr;
    const QList<QWidget *> all = Forms::Loaded();
    for (QWidget *w : all) {
        if (Forms::DesignName(w) == FormName) {
            LoadedForm = w;
            return true;
        }
    }
    return false;
}
