#pragma once
// The test double of the seam. While it lives it is the active back-end; it answers every request
// from a queue of replies and records what was asked. A request with no reply left (or a reply of
// the wrong kind) is written to stderr, kept in Failures() and thrown as UnansweredRequest, so a
// forgotten answer fails the test at once instead of leaving a window waiting.
//
//   zv::ui::TestBackend ui;
//   ui.Reply(zv::ui::result::Yes).Push(zv::ui::Reply::File("/tmp/x.zvd"));
//   ... code under test ...
//   EXPECT_EQ(ui.Last().text, "Delete this trade?");
#include "ui/Ui.h"

#include <mutex>
#include <stdexcept>
#include <vector>

namespace zv::ui {

// Deliberately not a zv::Error: the program's error handlers catch those, and must not swallow this.
class UnansweredRequest : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

struct Reply {
    enum class Kind { Button, Path, Cancel, Color, Printer, Text };
    Kind kind = Kind::Cancel;
    int button = result::None;
    QStringList paths;
    int filterIndex = 0; // 0: the request's own
    QColor color;
    PrinterSettings printer;
    QString text;

    static Reply Button(int code);
    static Reply File(const QString &path, int filterIndex = 0);
    static Reply Files(const QStringList &paths, int filterIndex = 0);
    static Reply Folder(const QString &path);
    static Reply Cancel(); // any dialog
    static Reply Color(const QColor &color);
    static Reply Printer(const PrinterSettings &settings = {}); // confirms a print or print-setup dialog
    static Reply Text(const QString &text); // types into an input box and presses OK
};

enum class RequestKind { Message, Open, Save, Folder, Print, PrintSetup, Color, Input };

struct Recorded {
    RequestKind kind = RequestKind::Message;
    QString title; // what the window would show as its title (a message: caption or program title)
    // messages
    QString text;
    int buttons = 0;
    int icon = 0;
    QString caption; // as passed
    QString footer;
    QString dontShowKey;
    int defaultButton = 0;
    BoxStyle style = BoxStyle::Program;
    int answer = 0; // the button given back
    // dialogs
    QString filter;
    int filterIndex = 0;
    QString defaultExt;
    QString initialDir;
    QString fileName;
    int flags = 0;
    bool cancelError = false;
    QString root;
    QColor initialColor;
    // input boxes: the prompt is in `text`, the proposed answer in `fileName`
    bool placed = false;
    QPoint position;
};

class TestBackend : public Backend {
public:
    TestBackend();
    ~TestBackend() override;
    TestBackend(const TestBackend &) = delete;
    TestBackend &operator=(const TestBackend &) = delete;

    TestBackend &Push(const zv::ui::Reply &reply);
    TestBackend &Reply(int button) { return Push(zv::ui::Reply::Button(button)); }

    std::vector<Recorded> Requests() const;
    std::vector<Recorded> Messages() const; // the message requests only
    Recorded Last() const; // UnansweredRequest when nothing was asked
    qsizetype Pending() const; // replies not used yet
    QStringList Failures() const;
    void Clear(); // requests, replies and failures

    int Message(const MessageRequest &request) override;
    FileResult File(const FileRequest &request) override;
    QString Folder(const FolderRequest &request) override;
    bool Print(const PrintRequest &request) override;
    ColorResult Color(const ColorRequest &request) override;
    QString Input(const InputRequest &request) override;

private:
    zv::ui::Reply Take(const Recorded &request, std::initializer_list<zv::ui::Reply::Kind> accepted);

    mutable std::mutex mutex_;
    std::vector<zv::ui::Reply> replies_;
    std::vector<Recorded> requests_;
    QStringList failures_;
    Backend *previous_;
};

} // namespace zv::ui
