// The help object over Qt Help: one help window per process, topics by number through the help file's
// keyword ids "topic.<n>", registration entries in our settings store.
#include "help/HelpInterface.h"
#include "help/HelpVersions.h"
#include "help/HelpView.h"
#include "tooltip/SysColor.h"

#include "com/Server.h"
#include "registry/Registry.h"
#include "runtime/Beside.h"
#include "runtime/Error.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTextBrowser>
#include <QWhatsThis>
#include <utility>

namespace {

using zvaddon::HelpView;
namespace reg = zv::reg;

const QString kCaption = QStringLiteral("Zorvane Help");
// Under HKLM, each value of this key is one registration: the value name is the bare file name,
// the data its folder. HHRegister writes it, HHCheckRegistry reads it and HHUnRegister deletes it.
const QString kHelpKey = QStringLiteral("Software\\Microsoft\\Windows\\HTML Help");
const QString kHelpControlKey = QStringLiteral("CLSID\\{4662DAB0-D393-11D0-9A56-00C04FB68B66}\\InprocServer32");
const QString kWebControlKey = QStringLiteral("CLSID\\{0A89A860-D7B1-11CE-8350-444553540000}\\InProcServer32");
const QString kHelpTypeLib = QStringLiteral("SOFTWARE\\Classes\\TypeLib\\{ADB880A2-D8FF-11CF-9377-00AA003B7A11}");

// A QPointer clears itself when the window is destroyed, whether by HHClose, by a failed Display
// or by a Qt parent, so no code here has to reset it. Test it before each use.
QPointer<HelpView> g_window;

void ErrorBox(const QString &text)
{
    zv::ui::Show(text, zv::ui::buttons::OK, zv::ui::icon::Error, kCaption, zv::ui::BoxStyle::System);
}
void InfoBox(const QString &text)
{
    zv::ui::Show(text, zv::ui::buttons::OK, zv::ui::icon::Information, kCaption, zv::ui::BoxStyle::System);
}

bool EndsWithCi(const QString &s, const char *tail)
{
    return s.endsWith(QLatin1String(tail), Qt::CaseInsensitive);
}

// The help file's own name test: the compiled forms this system builds.
bool IsHelpFileName(const QString &name)
{
    return EndsWithCi(name, "chm") || EndsWithCi(name, "qhc") || EndsWithCi(name, "qch");
}

// The collection that stands for a help-file name.
QString CollectionOf(const QString &name)
{
    // Both extensions are four characters long, so one cut serves both: "guide.chm" has 9
    // characters, keeps 5 and becomes "guide.qhc". The match ignores case, and a name that already
    // ends in .qhc comes back unchanged.
    if (EndsWithCi(name, ".chm") || EndsWithCi(name, ".qch"))
        return name.left(name.size() - 4) + ".qhc";
    return name;
}

// Accepts both kinds of separator, since stored paths may use either. In "C:\help\guide.chm" the
// last one is at index 7, so the result starts at 8: "guide.chm". Without a separator the whole
// text is the name; with one at the very end the result is empty.
QString AfterLastSeparator(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return cut < 0 ? path : path.mid(cut + 1);
}

// Quotes removed; this file system has no short names to lengthen.
QString LongPath(QString path)
{
    // The size test leaves a lone quote alone, because that single character both starts and ends
    // the text.
    if (path.size() >= 2 && path.startsWith('"') && path.endsWith('"'))
        path = path.mid(1, path.size() - 2);
    return path;
}

// Replaces %NAME% by the variable's value in one pass; inserted values are not scanned again. An
// unset name stays as written, and its closing percent may open the next name: with A unset and B
// set, "%A%B%" gives "%A" followed by B's value.
QString ExpandEnvironment(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype end = text[i] == '%' ? text.indexOf('%', i + 1) : -1;
        // Fails when there is no closing percent (-1) and for "%%", where the name would be empty;
        // the percent is then copied like ordinary text.
        if (end > i + 1) {
            const QString name = text.mid(i + 1, end - i - 1);
            // Asking whether the variable is set, rather than whether its value is empty, lets a
            // variable set to nothing expand to nothing while an unknown one keeps its text.
            if (qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) {
                out += qEnvironmentVariable(name.toLocal8Bit().constData());
                i = end + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

// The registry value look-up: (name, "name=data\r") of the first string value of that name, else empty.
std::pair<QString, QString> LookUpValue(const QString &root, const QString &path, const QString &name)
{
    reg::Hive hive;
    if (root.compare("HKCU", Qt::CaseInsensitive) == 0)
        hive = reg::Hive::CurrentUser;
    else if (root.compare("HKLM", Qt::CaseInsensitive) == 0)
        hive = reg::Hive::LocalMachine;
    else if (root.compare("HKCR", Qt::CaseInsensitive) == 0)
        hive = reg::Hive::ClassesRoot;
    else
        return {}; // HKU, HKDD, HKCC: hives this store does not keep
    // Values that are not strings are passed over even when the name fits, and names compare
    // without case. The name handed back is the stored spelling, not the one asked for.
    for (const reg::NamedValue &v : reg::Values(hive, path)) {
        if (!v.value.isString() || v.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QString data = v.value.text();
        if (v.value.type() == reg::Type::ExpandString)
            data = ExpandEnvironment(data);
        return {v.name, v.name + "=" + data + "\r"};
    }
    return {};
}

// Undoes the "name=data\r" form of LookUpValue: "guide.chm=/opt/help/\r" gives "/opt/help/". Only
// the first equals sign splits, so later ones stay in the data. For a failed look-up indexOf gives
// -1, mid starts at 0, and the empty text stays empty.
QString DataOf(const std::pair<QString, QString> &found)
{
    QString data = found.second.mid(found.second.indexOf('=') + 1);
    const qsizetype nul = data.indexOf(QChar(0));
    if (nul >= 0)
        data.truncate(nul);
    if (data.endsWith('\r'))
        data.chop(1);
    return data;
}

// Passes the address of this very function, so the folder is found from where this library's code
// lies rather than from the program that loaded it.
QString LibraryFolder()
{
    return zv::FolderOfCode(reinterpret_cast<const void *>(&LibraryFolder));
}

// The window outlives objects (the program may release and recreate its help object), and keeps the
// library loaded while it is open, since its code lives here.
HelpView *WindowFor(const QString &collection, QWidget *owner, QWidget *caller = nullptr)
{
    // The absolute path is both what the new window is built from and what later calls compare
    // with, so a relative and a full spelling of the same file count as one collection.
    const QString wanted = QFileInfo(collection).absoluteFilePath();
    // One window serves one collection. Deleting it clears g_window, which sends control into the
    // creation branch below.
    if (g_window && g_window->SourceCollection() != wanted)
        delete g_window.data();
    if (!g_window) {
        HelpView *w = zvaddon::NewHelpWindow(wanted);
        if (!w)
            return nullptr;
        // The caller counts for placement even when it is not to own the window: Display passes a
        // null owner unless show-on-top is set, but still names its form here.
        w->PlaceFirst(caller ? caller : owner ? owner : QApplication::activeWindow());
        // The count goes up only after creation succeeded and comes down on the destroyed signal,
        // so it balances whichever way the window ends. A decrement placed in HHClose alone would
        // miss the other deletions.
        ++zv::com::detail::ThisModule().locks;
        QObject::connect(w, &QObject::destroyed, [] { --zv::com::detail::ThisModule().locks; });
        g_window = w;
    }
    HelpView *w = g_window.data();
    // Ownership can change between calls as show-on-top changes. In Qt setParent with window flags
    // hides the widget and may move it, so the geometry is saved and put back, and Display calls
    // show afterwards.
    if (w->parentWidget() != owner) {
        const QRect geometry = w->geometry();
        w->setParent(owner, Qt::Window);
        w->setGeometry(geometry);
    }
    return w;
}

// The caller sets properties first, then calls a member that acts on them. The display members
// hand their own step to Display, which checks CHMFile, gets the shared window and runs the step
// on it. The registration members pass results through regFileName_, regFilePath_ and
// regFileExists_, and the version members through hhVersion_ and ieVersion_. The window belongs to
// the process, not to the object, so two objects act on the same one.
class clsHelp final : public zv::com::Object<clsHelp, _clsHelp> {
public:
    QObject *frm() const override { return frm_; }
    void Setfrm(QObject *value) override { frm_ = value; }
    std::int32_t hwnd() const override { return hwnd_; }
    void Sethwnd(std::int32_t value) override { hwnd_ = value; }
    std::int32_t lpPrevWndFunc() const override { return prevWndFunc_; }
    void SetlpPrevWndFunc(std::int32_t value) override { prevWndFunc_ = value; }

    void HHDisplayTopicURL(QWidget *form) override
    {
        Display(form, [this](HelpView *w) { w->ShowPage(w->UrlOf(topicUrl_)); });
    }
    void HHDisplayTopicID(QWidget *form) override
    {
        Display(form, [this](HelpView *w) {
            // An empty URL means that the collection has no page for this number; the window then
            // reports the number instead of going to an empty page.
            const QUrl url = w->TopicUrl(topicId_);
            if (url.isEmpty())
                w->ShowMissingTopic(topicId_);
            else
                w->ShowPage(url);
        });
    }
    void HHDisplaySearch(QWidget *form) override
    {
        Display(form, [](HelpView *w) {
            ShowHomeIfBlank(w);
            w->ShowTab(HelpView::Search);
            w->EnsureSearchIndex();
        });
    }
    void HHDisplayKeyword(QWidget *form) override
    {
        Display(form, [this](HelpView *w) {
            // The home page comes first, so the window has a page even if the keyword finds
            // nothing and no default URL is set. HHDisplayALink leaves out this step and keeps the
            // current page in that case.
            w->ShowPage(w->HomeUrl());
            LookUp(w, keyword_);
        });
    }
    void HHDisplayIndex(QWidget *form) override
    {
        Display(form, [](HelpView *w) {
            ShowHomeIfBlank(w);
            w->ShowTab(HelpView::Index);
        });
    }
    void HHDisplayContents(QWidget *form) override
    {
        Display(form, [](HelpView *w) {
            ShowHomeIfBlank(w);
            w->ShowTab(HelpView::Contents);
        });
    }
    void HHDisplayALink(QWidget *form) override
    {
        Display(form, [this](HelpView *w) { LookUp(w, aLink_); });
    }

    void HHRegister(QString &file) override
    {
        if (file.isEmpty() || !NameTest(file))
            return;
        file = LongPath(file);
        // HHCheckRegistry takes its argument by reference, so it gets a copy. Its answer is read
        // from regFileName_, not from the return value.
        QString probe = file;
        HHCheckRegistry(probe);
        if (!regFileName_.isEmpty()) {
            InfoBox("The file " + file + " is already registered.  " +
                    "HHRegister will not be run as no action need be taken.");
            return;
        }
        // For a bare name EnsureFileExists also rewrites file to a full path. No registration was
        // found above, so that path lies in the library's folder, and this is the folder that gets
        // registered.
        if (!NameTest(file) || !EnsureFileExists(file))
            return;
        // The folder keeps its trailing separator: "/opt/help/guide.chm" has 19 characters, the
        // name 9, leaving "/opt/help/". Readers join folder and name directly and rely on that
        // separator. The caller's string ends up as the bare name.
        const QString name = AfterLastSeparator(file);
        const QString folder = file.left(file.size() - name.size());
        file = name;
        if (!reg::CreateKey(reg::Hive::LocalMachine, kHelpKey)) {
            ErrorBox("HTML Help Class: HHRegister Error");
            return;
        }
        if (!reg::SetString(reg::Hive::LocalMachine, kHelpKey, name, folder)) {
            QString again = name;
            HHCheckRegistry(again);
        }
    }

    void HHUnRegister(QString &file) override
    {
        if (file.isEmpty() || !NameTest(file))
            return;
        file = LongPath(file);
        QString probe = file;
        HHCheckRegistry(probe);
        if (regFileName_.isEmpty()) {
            InfoBox("The file " + file + " is not registered.  " +
                    "HHUnRegister will not be run as no action need be taken.");
            return;
        }
        file = AfterLastSeparator(file);
        reg::DeleteValue(reg::Hive::LocalMachine, kHelpKey, regFileName_);
        // A second look-up after the delete brings the regFile fields in line with the store; they
        // become empty once the value is gone.
        QString again = file;
        HHCheckRegistry(again);
    }

    // The outcome lies in the regFile fields. The return value is an empty Variant for an empty or
    // unsuitable name and false otherwise, found or not. An empty name leaves the fields
    // untouched; an unsuitable one resets only regFileExists_.
    zv::Variant HHCheckRegistry(QString &file) override
    {
        if (file.isEmpty())
            return zv::Variant();
        regFileExists_ = false;
        if (!NameTest(file))
            return zv::Variant();
        const QString name = AfterLastSeparator(file);
        const auto found = LookUpValue("HKLM", kHelpKey, name);
        if (found.first.isEmpty()) {
            regFileName_.clear();
            regFilePath_.clear();
        } else {
            regFileName_ = name;
            regFilePath_ = LongPath(DataOf(found));
            regFileExists_ = QFileInfo::exists(regFilePath_ + regFileName_);
        }
        return zv::Variant(false);
    }

    void HHClose() override
    {
        try {
            // Deleting a null pointer does nothing, so closing without an open window is fine. The
            // next display call builds a new window.
            delete g_window.data();
        } catch (...) {
        }
    }

    QString HHSetHelpFile(std::int16_t sel) override { return sel == 2 ? QStringLiteral("zorvane.txt") : QString(); }

    void HHDisplayPopup(QWidget *form) override
    {
        QString text;
        switch (popupType_) {
        case 0: return;
        case HH_CHM_POPUP: {
            // EnsureFileExists may replace a bare chmFile_ by its full path, which CHMFile then
            // returns.
            if (!NameTest(chmFile_) || !EnsureFileExists(chmFile_))
                return;
            if (!EndsWithCi(popupFile_, "txt")) {
                ErrorBox("The file specified as the text popup source, '" + popupFile_ +
                         "', is not a valid popup file.");
                return;
            }
            HelpView *w = WindowFor(CollectionOf(chmFile_), nullptr);
            if (!w)
                return;
            // The window serves here only as a reader of the collection. One that was not on show
            // is deleted after the text is fetched, so that no hidden window stays behind and
            // holds the module lock.
            const bool wasVisible = w->isVisible();
            text = w->IsValid() ? w->PopupText(popupFile_, popupId_) : QString();
            if (!wasVisible)
                delete w;
            break;
        }
        case HH_RESOURCE_POPUP:
            // The library carries no string resources.
            zv::Raise(326, QStringLiteral("Resource with identifier '%1' not found").arg(popupId_));
        case HH_TEXT_POPUP:
            if (popupText_.isEmpty())
                return;
            text = popupText_;
            break;
        default: return;
        }
        if (popupFont_.isEmpty())
            popupFont_ = QStringLiteral("Arial");
        if (popupSize_.isEmpty())
            popupSize_ = QStringLiteral("10");
        ShowPopup(form, text);
        // Colours, font, size and styles hold for one popup and are reset once it is shown. Type,
        // text, file, id and the custom-colours switch stay for the next call, and the early
        // returns above reset nothing.
        popupTextColor_ = popupBackColor_ = popupCustomTextColor_ = popupCustomBackColor_ = 0;
        popupFont_ = QStringLiteral("Arial");
        popupSize_ = QStringLiteral("10");
        popupBold_ = popupItalic_ = popupUnderline_ = false;
    }

    void HHInvokeWhatsThisHelp(QWidget *) override { QWhatsThis::enterWhatsThisMode(); }

    bool HHVerifyMinConfig(::HHVersion &minHelp, ::IEVersion &minWeb) override
    {
        // Both probes run first, so the comparisons use current versions. Probe must precede the
        // "unknown" assignments below, or it would overwrite them.
        Probe(true);
        Probe(false);
        bool helpOk = false;
        const QString helpMin = zvaddon::MinimumHelpText(minHelp);
        if (helpMin.isEmpty())
            hhVersion_ = QStringLiteral("unknown");
        else
            helpOk = hhVersion_.compare(helpMin, Qt::CaseInsensitive) >= 0;
        const QString webMin = zvaddon::MinimumWebText(minWeb);
        if (webMin.isEmpty()) {
            ieVersion_ = QStringLiteral("unknown");
            // The friendly names are refreshed on this early exit too, so they match the version
            // texts just set. "unknown" is not empty, so neither call probes again.
            HHFriendlyName();
            IEFriendlyName();
            return false;
        }
        const bool webOk = ieVersion_.compare(webMin, Qt::CaseInsensitive) >= 0;
        HHFriendlyName();
        IEFriendlyName();
        return helpOk && webOk;
    }

    // Turns a bare name into a full path in the caller's string, then looks for the collection
    // behind it. With "guide.chm" registered under "/opt/help/", file becomes
    // "/opt/help/guide.chm" and the test is for "/opt/help/guide.qhc"; unregistered, the library's
    // folder is used. A name with a separator skips the registry. The bare-name look-up also
    // overwrites the regFile fields.
    bool EnsureFileExists(QString &file) override
    {
        if (!file.contains('/') && !file.contains('\\')) {
            QString probe = file;
            HHCheckRegistry(probe);
            file = !regFileName_.isEmpty() ? regFilePath_ + regFileName_ : LibraryFolder() + "/" + file;
        }
        const QString collection = CollectionOf(file);
        if (QFileInfo(collection).isFile())
            return true;
        ErrorBox("The file " + collection + " does not exist.\nPlease make sure that the help files are installed.");
        return false;
    }

    bool GetKeyInfo(const QString &key, std::int16_t) override
    {
        if (!reg::KeyExists(reg::Hive::LocalMachine, key))
            return false;
        const QFileInfo hive(reg::HiveFile(reg::Hive::LocalMachine));
        // The key exists at this point, so the answer is whether it can be written: the hive's
        // file must be writable or, if there is no such file yet, the folder in which it would be
        // created.
        return hive.exists() ? hive.isWritable() : QFileInfo(hive.absolutePath()).isWritable();
    }

    std::int32_t GetWindowsVersion() override { return 0; }

    void SetHHWindow(const QString &v) override { window_ = v; }
    QString HHWindow() const override { return window_; }
    void SetHHTopicURL(const QString &v) override { topicUrl_ = v; }
    QString HHTopicURL() const override { return topicUrl_; }
    void SetHHTopicID(std::int32_t v) override { topicId_ = v; }
    std::int32_t HHTopicID() const override { return topicId_; }
    void SetHHMsgTitle(const QString &v) override { msgTitle_ = v; }
    QString HHMsgTitle() const override { return msgTitle_; }
    void SetHHMsgText(const QString &v) override { msgText_ = v; }
    QString HHMsgText() const override { return msgText_; }
    void SetHHKeyword(const QString &v) override { keyword_ = v; }
    QString HHKeyword() const override { return keyword_; }
    void SetHHDefaultURL(const QString &v) override { defaultUrl_ = v; }
    QString HHDefaultURL() const override { return defaultUrl_; }
    void SetHHALink(const QString &v) override { aLink_ = v; }
    QString HHALink() const override { return aLink_; }
    void SetCHMFile(const QString &v) override { chmFile_ = v; }
    QString CHMFile() const override { return chmFile_; }
    void SetHHShowOnTop(bool v) override { showOnTop_ = v; }
    bool HHShowOnTop() const override { return showOnTop_; }
    QString HHRegFileName() const override { return regFileName_; }
    QString HHRegFilePath() const override { return regFilePath_; }
    bool HHRegFileExists() const override { return regFileExists_; }
    void SetHHPopupFile(const QString &v) override { popupFile_ = v; }
    void SetHHPopupID(std::int32_t v) override { popupId_ = v; }
    void SetHHPopupText(const QString &v) override { popupText_ = v; }
    void SetHHPopupType(PopupType v) override { popupType_ = v; }
    void SetHHPopupTextColor(std::int32_t v) override { popupTextColor_ = v; }
    void SetHHPopupBackColor(std::int32_t v) override { popupBackColor_ = v; }
    void SetHHPopupCustomTextColor(std::int32_t v) override { popupCustomTextColor_ = v; }
    void SetHHPopupCustomBackColor(std::int32_t v) override { popupCustomBackColor_ = v; }
    void SetHHPopupCustomColors(bool v) override { popupCustomColors_ = v; }
    bool HHPopupCustomColors() const override { return popupCustomColors_; }
    void SetHHPopupTextFont(const QString &v) override { popupFont_ = v; }
    void SetHHPopupTextSize(const QString &v) override { popupSize_ = v; }
    void SetHHPopupTextBold(bool v) override { popupBold_ = v; }
    void SetHHPopupTextItalic(bool v) override { popupItalic_ = v; }
    void SetHHPopupTextUnderline(bool v) override { popupUnderline_ = v; }

    bool HHInstalled() override
    {
        installed_ = GetKeyInfo(kHelpTypeLib, 0);
        return installed_;
    }
    QString HHVersion() override
    {
        // This getter probes on each call, so it can show an error box. HHFriendlyName probes only
        // while the text is still empty.
        Probe(true);
        return hhVersion_;
    }
    QString IEVersion() override
    {
        Probe(false);
        return ieVersion_;
    }
    QString HHFriendlyName() override
    {
        if (hhVersion_.isEmpty())
            Probe(true);
        hhFriendly_ = zvaddon::HelpReleaseName(hhVersion_);
        return hhFriendly_;
    }
    QString IEFriendlyName() override
    {
        if (ieVersion_.isEmpty())
            Probe(false);
        ieFriendly_ = zvaddon::WebReleaseName(ieVersion_);
        return ieFriendly_;
    }

    QWidget *HelpWindow() const override { return g_window.data(); }

private:
    // Shows the error itself, so callers simply return on false.
    bool NameTest(const QString &name)
    {
        if (IsHelpFileName(name))
            return true;
        ErrorBox(name + " is not a valid HTML Help file.");
        return false;
    }

    // The display members' common steps; errors inside are passed over, as the engine's results are.
    template <class F>
    void Display(QWidget *form, F &&show)
    {
        // The order counts: the name test comes before the path is completed and the collection
        // looked up, and both report their own failure.
        if (!NameTest(chmFile_) || !EnsureFileExists(chmFile_))
            return;
        try {
            // With show-on-top the form owns the window, which keeps it above the form and ties
            // its lifetime to it; otherwise the window stands alone and the form only guides its
            // first placement.
            HelpView *w = WindowFor(CollectionOf(chmFile_), showOnTop_ ? form : nullptr, form);
            if (!w || !w->IsValid()) {
                // An invalid window must not stay in g_window, or the next call for the same
                // collection would take it up again. When w is null the delete does nothing.
                delete w;
                ErrorBox(chmFile_ + " is not a valid HTML Help file.");
                return;
            }
            w->show();
            w->raise();
            w->activateWindow();
            // The step runs last, on a window already on show, so a slow page or index does not
            // delay its appearance.
            show(w);
        } catch (...) {
        }
    }

    // Keeps the page the user is reading when only a tab is asked for; the home page fills in for
    // a window that has shown nothing yet.
    static void ShowHomeIfBlank(HelpView *w)
    {
        if (w->Browser()->source().isEmpty())
            w->ShowPage(w->HomeUrl());
    }

    // A match shows its page and ends here. Without one the optional message comes first and the
    // optional default page after it is dismissed; with neither set the window stays as it is.
    void LookUp(HelpView *w, const QString &names)
    {
        const QUrl url = w->KeywordUrl(names);
        if (!url.isEmpty()) {
            w->ShowPage(url);
            return;
        }
        if (!msgText_.isEmpty())
            zv::ui::Show(msgText_, zv::ui::buttons::OK, zv::ui::icon::Information,
                         msgTitle_.isEmpty() ? kCaption : msgTitle_, zv::ui::BoxStyle::System);
        if (!defaultUrl_.isEmpty())
            w->ShowPage(w->UrlOf(defaultUrl_));
    }

    void ShowPopup(QWidget *form, const QString &text)
    {
        // Nobody keeps this pointer. Qt closes a popup window on a click outside it, and
        // delete-on-close then frees it; the form, if given, is its parent and would free it
        // earlier.
        auto *popup = new QLabel(text, form, Qt::Popup | Qt::FramelessWindowHint);
        popup->setObjectName("helpPopup");
        popup->setAttribute(Qt::WA_DeleteOnClose);
        popup->setMargin(6);
        popup->setWordWrap(true);
        popup->setMaximumWidth(420);
        // toInt gives 0 for text that is not a whole number, so "12" gives 12 points, while
        // "12.5", "abc" and "-3" all fall back to 10.
        QFont font(popupFont_, popupSize_.toInt() > 0 ? popupSize_.toInt() : 10);
        font.setBold(popupBold_);
        font.setItalic(popupItalic_);
        font.setUnderline(popupUnderline_);
        popup->setFont(font);
        QPalette pal = popup->palette();
        pal.setColor(QPalette::WindowText,
                     zvaddon::ResolveColor(popupCustomColors_ ? popupCustomTextColor_ : popupTextColor_));
        pal.setColor(QPalette::Window,
                     zvaddon::ResolveColor(popupCustomColors_ ? popupCustomBackColor_ : popupBackColor_));
        popup->setPalette(pal);
        popup->setAutoFillBackground(true);
        popup->setFrameShape(QFrame::Box);
        // Measured only after font, margin, wrapping, width limit and frame are set, since each of
        // them affects the size. Moving before show keeps the popup from appearing elsewhere
        // first.
        popup->adjustSize();
        popup->move(QCursor::pos());
        popup->show();
    }

    // The version probe: the registered control's file when there is one, else the library this process
    // uses for the purpose. A failed probe keeps the previous text.
    void Probe(bool help)
    {
        // The null name asks for the key's unnamed value, where the control's path is kept.
        // LookUpValue then returns an empty name even on success, so only the data is tested here.
        const QString registered =
            LongPath(DataOf(LookUpValue("HKCR", help ? kHelpControlKey : kWebControlKey, QString())));
        const QString path =
            registered.isEmpty() ? (help ? zvaddon::HelpEngineLibrary() : zvaddon::WebEngineLibrary()) : registered;
        // Reached only if nothing is registered and the fallback library has no path either.
        if (path.isEmpty()) {
            ErrorBox(help ? QStringLiteral("Hhctrl.ocx is not registered.  Please install HTML Help.")
                          : QStringLiteral("Shdocvw.dll is not registered.  Please install Internet Explorer."));
            return;
        }
        if (!QFileInfo::exists(path)) {
            ErrorBox(help ? QStringLiteral("Hhctrl.ocx is not in its registered location.  Please reinstall HTML Help.")
                          : QStringLiteral("Internet Explorer is not in its registered location.  "
                                           "Please reinstall Internet Explorer."));
            return;
        }
        if (const auto v = zvaddon::FileVersionOf(path))
            (help ? hhVersion_ : ieVersion_) = zvaddon::VersionText(*v);
    }

    QObject *frm_ = nullptr;
    std::int32_t hwnd_ = 0;
    std::int32_t prevWndFunc_ = 0;
    QString chmFile_, window_, topicUrl_, keyword_, aLink_, defaultUrl_, msgText_, msgTitle_;
    std::int32_t topicId_ = 0;
    bool showOnTop_ = false;
    // Written only by HHCheckRegistry, which EnsureFileExists also calls for bare names, so a
    // display call can change what HHRegFileName reports.
    QString regFileName_, regFilePath_;
    bool regFileExists_ = false;
    // Zero means no popup chosen: HHDisplayPopup returns at once until a type is set.
    std::int32_t popupType_ = 0;
    QString popupFile_, popupText_;
    std::int32_t popupId_ = 0;
    std::int32_t popupTextColor_ = 0, popupBackColor_ = 0, popupCustomTextColor_ = 0, popupCustomBackColor_ = 0;
    bool popupCustomColors_ = false;
    // Empty until set by the caller; HHDisplayPopup fills in the defaults just before use.
    QString popupFont_, popupSize_;
    bool popupBold_ = false, popupItalic_ = false, popupUnderline_ = false;
    QString hhVersion_, ieVersion_, hhFriendly_, ieFriendly_;
    bool installed_ = false;
};

} // namespace

// The class sits in an unnamed namespace, so other source files cannot name it; this line ties it
// to the class id and program id.
ZV_COM_CLASS(clsHelp, zv::com::CLSID_clsHelp, zv::com::PROGID_clsHelp)
