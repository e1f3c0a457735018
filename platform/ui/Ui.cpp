/*
 * Passes message, file, folder, colour and input requests to the active back-end, and evens out
 * the file, folder and colour answers so that callers see one form whichever back-end replied.
 * CurrentBackend prefers the installed back-end and otherwise picks a default anew on every call.
 * The shared state is a few atomic pointers, plus the program title under its own mutex. The rest
 * converts filters, file names and colours between the callers' form and Qt's.
 */
#include "ui/Ui.h"

#include "runtime/Error.h"
#include "ui/ConsoleBackend.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <atomic>
#include <mutex>

namespace zv::ui {

namespace {

// Constant-initialised, so a library that registers itself from a static initialiser finds these
// ready. What they point to is not owned and must outlive its use here.
std::atomic<Backend *> g_backend{nullptr};
std::atomic<Backend *> g_widgetBackend{nullptr};
std::atomic<PrinterApplier> g_printerApplier{nullptr};
std::mutex g_titleMutex;
QString g_programTitle;
// Tells a title set to an empty string from one never set; only the latter falls back to the
// application's display name.
bool g_titleSet = false;

Backend &DefaultBackend()
{
    static ConsoleBackend console;
    // A registered widget back-end is not enough, as widgets need a QApplication. The test runs on
    // each call, so an application created later changes the answer.
    Backend *widgets = g_widgetBackend.load();
    // A widget application has a style; the plain QGuiApplication of a headless tool has none.
    if (widgets && QCoreApplication::instance() && QCoreApplication::instance()->inherits("QApplication"))
        return *widgets;
    return console;
}

QString StripTrailingSlash(const QString &path)
{
    QString p = QDir::cleanPath(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

} // namespace

QList<int> ButtonsOf(int buttonSet)
{
    switch (buttonSet) {
    case buttons::OK: return {result::OK};
    case buttons::OKCancel:
    case buttons::OKCancel2: return {result::OK, result::Cancel};
    case buttons::YesNoCancel: return {result::Yes, result::No, result::Cancel};
    case buttons::YesNo: return {result::Yes, result::No};
    case buttons::RetryCancel: return {result::Retry, result::Cancel};
    default: return {};
    }
}

QString ProgramTitle()
{
    std::lock_guard lock(g_titleMutex);
    if (g_titleSet)
        return g_programTitle;
    return QGuiApplication::applicationDisplayName();
}

void SetProgramTitle(const QString &title)
{
    std::lock_guard lock(g_titleMutex);
    g_programTitle = title;
    g_titleSet = true;
}

QString TitleOf(const MessageRequest &request)
{
    return request.caption.isEmpty() ? ProgramTitle() : request.caption;
}

void SetWidgetBackend(Backend *backend)
{
    g_widgetBackend.store(backend);
}

QString PrintFileName(const QString &docName)
{
    QString name = docName;
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':'), QLatin1Char('.')})
        name.replace(c, QLatin1Char('-'));
    return name;
}

void SetPrinterApplier(PrinterApplier applier)
{
    g_printerApplier.store(applier);
}

void ApplyPrinterSettings(const PrinterSettings &settings, QPrinter *printer)
{
    // Read once, so the test and the call use the same pointer. Until an applier is registered,
    // the settings are dropped without an error.
    if (PrinterApplier apply = g_printerApplier.load())
        apply(settings, printer);
}

Backend *SetBackend(Backend *backend)
{
    return g_backend.exchange(backend);
}

Backend &CurrentBackend()
{
    Backend *b = g_backend.load();
    return b ? *b : DefaultBackend();
}

int Show(const MessageRequest &request)
{
    return CurrentBackend().Message(request);
}

int Show(const QString &text, int buttonSet, int iconKind, const QString &caption, BoxStyle style)
{
    MessageRequest r;
    r.text = text;
    r.buttons = buttonSet;
    r.icon = iconKind;
    r.caption = caption;
    r.style = style;
    return Show(r);
}

QString ToQtFilter(const QString &filter)
{
    if (filter.isEmpty())
        return QString();
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // "Text|*.txt; *.csv|All|*.*" gives "Text (*.txt *.csv)" at i = 0 and "All (*)" at i = 2. The
    // order of the pairs is kept, so a 1-based filterIndex still fits.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (QString p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            // "*.*" means every file; on Linux many names have no dot.
            patterns << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        // An empty pattern field, as in "Any|", becomes "Any (*)" instead of empty brackets.
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        out << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns.join(QLatin1Char(' ')));
    }
    // A lone description without patterns: keep it as a filter for every file.
    if (parts.size() % 2 == 1 && !parts.last().trimmed().isEmpty())
        out << QStringLiteral("%1 (*)").arg(parts.last().trimmed());
    return out.join(QStringLiteral(";;"));
}

FileResult ShowFile(const FileRequest &request)
{
    FileResult r = CurrentBackend().File(request);
    // An accepted answer without a name counts as Cancel too. Raise does not return, so only
    // callers without cancelError get a result, which still carries the filter index they asked
    // for.
    if (!r.accepted || (r.fileName.isEmpty() && r.fileNames.isEmpty())) {
        if (request.cancelError)
            Raise(CancelErrorNumber, QStringLiteral("Cancel was selected."));
        FileResult cancelled;
        cancelled.filterIndex = request.filterIndex;
        return cancelled;
    }
    // A back-end may fill in fileName alone. From here on the list counts, and fileName is taken
    // from its first entry at the end.
    if (r.fileNames.isEmpty())
        r.fileNames << r.fileName;
    QString ext = request.defaultExt;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    if (!ext.isEmpty()) {
        // With defaultExt ".xls", "report" becomes "report.xls" and "report.txt" stays as it is.
        // This applies to Open as well as Save.
        for (QString &name : r.fileNames) {
            if (QFileInfo(name).suffix().isEmpty() && !name.endsWith(QLatin1Char('/')))
                name += QLatin1Char('.') + ext;
        }
    }
    r.fileName = r.fileNames.first();
    return r;
}

FileResult ShowOpen(FileRequest request)
{
    request.mode = FileRequest::Mode::Open;
    return ShowFile(request);
}

FileResult ShowSave(FileRequest request)
{
    request.mode = FileRequest::Mode::Save;
    return ShowFile(request);
}

QString BrowseForFolder(const FolderRequest &request)
{
    const QString folder = CurrentBackend().Folder(request);
    return folder.isEmpty() ? QString() : StripTrailingSlash(folder);
}

ColorResult ShowColor(const ColorRequest &request)
{
    ColorResult r = CurrentBackend().Color(request);
    // An accepted but invalid colour is turned into a Cancel, so the caller gets the initial
    // colour back.
    if (!r.accepted || !r.color.isValid()) {
        r.accepted = false;
        r.color = request.initial;
    }
    return r;
}

QString ShowInput(const InputRequest &request)
{
    return CurrentBackend().Input(request);
}

long ToColorValue(const QColor &color)
{
    // Other colour models are converted first, and alpha is dropped. QColor(255, 128, 0) gives 255
    // + 128 * 256 = 33023.
    const QColor c = color.toRgb();
    return static_cast<long>(c.red()) | (static_cast<long>(c.green()) << 8) | (static_cast<long>(c.blue()) << 16);
}

QColor FromColorValue(long value)
{
    // 33023 gives back red 255, green 128 and blue 0. Bits above the lowest 24 are masked off.
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

} // namespace zv::ui
