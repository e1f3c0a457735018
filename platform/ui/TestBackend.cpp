/*
 * Stands in for the real dialogs: each request is copied into a Recorded and handed to Take(),
 * which matches it with the oldest queued reply. The request methods then turn that reply into the
 * result a real dialog would give, including the cancelled one. Replies must therefore be pushed
 * before the code under test runs, in the order it asks. The queue, the recorded requests and the
 * failures share one mutex.
 */
#include "ui/TestBackend.h"

#include <cstdio>

namespace zv::ui {

namespace {

QString KindName(RequestKind kind)
{
    switch (kind) {
    case RequestKind::Message: return QStringLiteral("message");
    case RequestKind::Open: return QStringLiteral("open dialog");
    case RequestKind::Save: return QStringLiteral("save dialog");
    case RequestKind::Folder: return QStringLiteral("folder dialog");
    case RequestKind::Print: return QStringLiteral("print dialog");
    case RequestKind::PrintSetup: return QStringLiteral("print setup dialog");
    case RequestKind::Color: return QStringLiteral("colour dialog");
    case RequestKind::Input: return QStringLiteral("input box");
    }
    return QString();
}

QString ReplyName(Reply::Kind kind)
{
    switch (kind) {
    case Reply::Kind::Button: return QStringLiteral("button");
    case Reply::Kind::Path: return QStringLiteral("path");
    case Reply::Kind::Cancel: return QStringLiteral("cancel");
    case Reply::Kind::Color: return QStringLiteral("colour");
    case Reply::Kind::Printer: return QStringLiteral("printer");
    case Reply::Kind::Text: return QStringLiteral("text");
    }
    return QString();
}

// Names a request in failure texts. Only a message adds its text, buttons and icon, since its
// buttons decide which replies fit.
QString Describe(const Recorded &r)
{
    QString what = QStringLiteral("%1 \"%2\"").arg(KindName(r.kind), r.title);
    if (r.kind == RequestKind::Message)
        what += QStringLiteral(": \"%1\" (buttons %2, icon %3)").arg(r.text).arg(r.buttons).arg(r.icon);
    return what;
}

} // namespace

Reply Reply::Button(int code)
{
    Reply r;
    r.kind = Kind::Button;
    r.button = code;
    return r;
}

Reply Reply::File(const QString &path, int filterIndex)
{
    return Files(QStringList{path}, filterIndex);
}

Reply Reply::Files(const QStringList &paths, int filterIndex)
{
    Reply r;
    r.kind = Kind::Path;
    r.paths = paths;
    r.filterIndex = filterIndex;
    return r;
}

// The same kind of reply as a file, so the queue can't tell them apart: it would also fit an open
// or save dialog.
Reply Reply::Folder(const QString &path)
{
    return File(path);
}

Reply Reply::Cancel()
{
    // A default Reply already has the kind Cancel. It fits the dialogs and input boxes but not a
    // message, which takes only a Button reply.
    return Reply();
}

Reply Reply::Text(const QString &text)
{
    Reply r;
    r.kind = Kind::Text;
    r.text = text;
    return r;
}

Reply Reply::Color(const QColor &color)
{
    Reply r;
    r.kind = Kind::Color;
    r.color = color;
    return r;
}

Reply Reply::Printer(const PrinterSettings &settings)
{
    Reply r;
    r.kind = Kind::Printer;
    r.printer = settings;
    return r;
}

// previous_ is the last member declared, so the mutex and the lists exist before SetBackend()
// makes this object reachable.
TestBackend::TestBackend() : previous_(SetBackend(this)) {}

// Puts back the back-end found at construction, so nested test back-ends must end in reverse
// order. Replies left over are only reported on stderr: they throw nothing and are not added to
// the failures.
TestBackend::~TestBackend()
{
    SetBackend(previous_);
    std::lock_guard lock(mutex_);
    if (!replies_.empty())
        std::fprintf(stderr, "TestBackend: %zu reply(s) never used\n", replies_.size());
}

TestBackend &TestBackend::Push(const zv::ui::Reply &reply)
{
    std::lock_guard lock(mutex_);
    replies_.push_back(reply);
    return *this;
}

std::vector<Recorded> TestBackend::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

// Filters copies in the order asked; the answer in each is the button given back, or 0 when the
// request failed.
std::vector<Recorded> TestBackend::Messages() const
{
    std::lock_guard lock(mutex_);
    std::vector<Recorded> out;
    for (const Recorded &r : requests_) {
        if (r.kind == RequestKind::Message)
            out.push_back(r);
    }
    return out;
}

Recorded TestBackend::Last() const
{
    std::lock_guard lock(mutex_);
    if (requests_.empty())
        throw UnansweredRequest("TestBackend: nothing was asked");
    return requests_.back();
}

qsizetype TestBackend::Pending() const
{
    std::lock_guard lock(mutex_);
    return static_cast<qsizetype>(replies_.size());
}

QStringList TestBackend::Failures() const
{
    std::lock_guard lock(mutex_);
    return failures_;
}

// Empties the lists but leaves this back-end active, so the next request needs a newly pushed
// reply.
void TestBackend::Clear()
{
    std::lock_guard lock(mutex_);
    replies_.clear();
    requests_.clear();
    failures_.clear();
}

// Every request method comes through here. The request is recorded before a reply is looked for,
// so one that fails still shows up in Requests() and Last(). A reply that fits is removed from the
// queue and returned; otherwise the failure is kept, printed and thrown, and the caller gets no
// result.
Reply TestBackend::Take(const Recorded &request, std::initializer_list<zv::ui::Reply::Kind> accepted)
{
    QString failure;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        if (replies_.empty()) {
            failure = QStringLiteral("unanswered %1").arg(Describe(request));
        } else {
            // A copy, because the erase below destroys the element in the queue.
            const zv::ui::Reply next = replies_.front();
            bool fits = false;
            for (auto k : accepted)
                fits = fits || next.kind == k;
            // A button must also be one the message box offers. result::None is let through
            // whatever the buttons are.
            if (fits && next.kind == zv::ui::Reply::Kind::Button && next.button != result::None &&
                !ButtonsOf(request.buttons).contains(next.button))
                fits = false;
            if (fits) {
                // Only a fitting reply is used up. One that does not fit stays at the front and
                // meets the next request too, so it still counts in Pending().
                replies_.erase(replies_.begin());
                // back() is still this request, as the lock has been held since it was added.
                if (next.kind == zv::ui::Reply::Kind::Button)
                    requests_.back().answer = next.button;
                return next;
            }
            // A button reply with code 6 given to an open dialog titled "Load" reads: button reply
            // 6 does not fit open dialog "Load".
            failure =
                QStringLiteral("%1 reply%2 does not fit %3")
                    .arg(ReplyName(next.kind),
                         next.kind == zv::ui::Reply::Kind::Button ? QStringLiteral(" %1").arg(next.button) : QString(),
                         Describe(request));
        }
        failures_ << failure;
    }
    std::fprintf(stderr, "TestBackend: %s\n", failure.toLocal8Bit().constData());
    throw UnansweredRequest(failure.toStdString());
}

int TestBackend::Message(const MessageRequest &request)
{
    Recorded r;
    r.kind = RequestKind::Message;
    // The title comes from TitleOf(), while the caption is kept below as passed, so a test can
    // check either one.
    r.title = TitleOf(request);
    r.text = request.text;
    r.buttons = request.buttons;
    r.icon = request.icon;
    r.caption = request.caption;
    r.footer = request.footer;
    r.dontShowKey = request.dontShowKey;
    r.defaultButton = request.defaultButton;
    r.style = request.style;
    return Take(r, {zv::ui::Reply::Kind::Button}).button;
}

FileResult TestBackend::File(const FileRequest &request)
{
    Recorded r;
    r.kind = request.mode == FileRequest::Mode::Save ? RequestKind::Save : RequestKind::Open;
    r.title = request.title;
    r.filter = request.filter;
    r.filterIndex = request.filterIndex;
    r.defaultExt = request.defaultExt;
    r.initialDir = request.initialDir;
    r.fileName = request.fileName;
    r.flags = request.flags;
    r.cancelError = request.cancelError;
    const zv::ui::Reply reply = Take(r, {zv::ui::Reply::Kind::Path, zv::ui::Reply::Kind::Cancel});
    FileResult out;
    // An index of 0 in the reply keeps the request's own: reply 0 with request 2 gives 2, reply 3
    // gives 3. This holds for a cancelled dialog as well.
    out.filterIndex = reply.filterIndex > 0 ? reply.filterIndex : request.filterIndex;
    // A path reply with an empty list counts as cancelled, which also keeps first() from being
    // called on an empty list.
    if (reply.kind == zv::ui::Reply::Kind::Path && !reply.paths.isEmpty()) {
        out.accepted = true;
        out.fileNames = reply.paths;
        out.fileName = reply.paths.first();
    }
    return out;
}

QString TestBackend::Folder(const FolderRequest &request)
{
    Recorded r;
    r.kind = RequestKind::Folder;
    r.title = request.title;
    r.root = request.root;
    r.initialDir = request.initialDir;
    const zv::ui::Reply reply = Take(r, {zv::ui::Reply::Kind::Path, zv::ui::Reply::Kind::Cancel});
    // Cancelled, or a path reply without paths, gives a null string; of several paths only the
    // first is used.
    return reply.kind == zv::ui::Reply::Kind::Path && !reply.paths.isEmpty() ? reply.paths.first() : QString();
}

bool TestBackend::Print(const PrintRequest &request)
{
    Recorded r;
    r.kind = request.mode == PrintRequest::Mode::Setup ? RequestKind::PrintSetup : RequestKind::Print;
    r.title = request.title;
    const zv::ui::Reply reply = Take(r, {zv::ui::Reply::Kind::Printer, zv::ui::Reply::Kind::Cancel});
    if (reply.kind != zv::ui::Reply::Kind::Printer)
        return false;
    // Reached only on a Printer reply, so cancelling leaves the request's printer untouched.
    ApplyPrinterSettings(reply.printer, request.printer);
    return true;
}

ColorResult TestBackend::Color(const ColorRequest &request)
{
    Recorded r;
    r.kind = RequestKind::Color;
    r.title = request.title;
    r.initialColor = request.initial;
    const zv::ui::Reply reply = Take(r, {zv::ui::Reply::Kind::Color, zv::ui::Reply::Kind::Cancel});
    ColorResult out;
    out.accepted = reply.kind == zv::ui::Reply::Kind::Color;
    // Cancelling gives back the colour the request came with, so accepted is what tells it from
    // choosing that same colour.
    out.color = out.accepted ? reply.color : request.initial;
    return out;
}

QString TestBackend::Input(const InputRequest &request)
{
    Recorded r;
    r.kind = RequestKind::Input;
    r.title = request.title.isEmpty() ? ProgramTitle() : request.title;
    r.text = request.prompt;
    r.fileName = request.defaultText;
    r.placed = request.placed;
    r.position = request.position;
    const zv::ui::Reply reply = Take(r, {zv::ui::Reply::Kind::Text, zv::ui::Reply::Kind::Cancel});
    // Cancelling gives a null string. A Text reply is returned as it is, and the proposed answer
    // is only recorded, never filled in for it.
    return reply.kind == zv::ui::Reply::Kind::Text ? reply.text : QString();
}

} // namespace zv::ui
