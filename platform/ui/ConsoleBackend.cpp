/*
 * Stands in for a user by turning each request into a line of text and returning an answer
 * straight away. Message takes its answer from the static AnswerFor, so the button logged is the
 * one the caller receives. The dialog methods log a cancellation and return an empty, false or
 * otherwise unchosen result. Output goes through Write, which keeps lines from different threads
 * apart.
 */
#include "ui/ConsoleBackend.h"

#include <mutex>

namespace zv::ui {

namespace {

QString ButtonName(int code)
{
    switch (code) {
    case result::OK: return QStringLiteral("OK");
    case result::Cancel: return QStringLiteral("Cancel");
    case result::Retry: return QStringLiteral("Retry");
    case result::Yes: return QStringLiteral("Yes");
    case result::No: return QStringLiteral("No");
    default: return QStringLiteral("none");
    }
}

// Shared by all instances, because two backends may write to the same stream.
std::mutex g_writeMutex;

} // namespace

int ConsoleBackend::AnswerFor(const MessageRequest &request)
{
    const QList<int> codes = ButtonsOf(request.buttons);
    // A default outside the set is passed over: Yes asked of a box with only OK gives OK, and
    // Yes/No without a default gives None.
    if (request.defaultButton != result::None && codes.contains(request.defaultButton))
        return request.defaultButton;
    if (codes.contains(result::OK))
        return result::OK;
    return result::None;
}

void ConsoleBackend::Write(const QString &line)
{
    // Held across all three calls so that no other line lands between the text and its newline.
    std::lock_guard lock(g_writeMutex);
    std::fputs(line.toLocal8Bit().constData(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

int ConsoleBackend::Message(const MessageRequest &request)
{
    QString text = request.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList names;
    for (int code : ButtonsOf(request.buttons))
        names << ButtonName(code);
    const int answer = AnswerFor(request);
    // Both values go into one arg() call, so a "%1" inside the title or text stays as written.
    QString line = QStringLiteral("%1: %2").arg(TitleOf(request), text);
    if (!request.footer.isEmpty())
        line += QLatin1Char('\n') + request.footer;
    line += QStringLiteral(" [%1] -> %2").arg(names.join(QLatin1Char('/')), ButtonName(answer));
    Write(line);
    return answer;
}

FileResult ConsoleBackend::File(const FileRequest &request)
{
    Write(QStringLiteral("%1 dialog \"%2\" (%3): cancelled, no one to answer")
              .arg(request.mode == FileRequest::Mode::Save ? QStringLiteral("Save") : QStringLiteral("Open"),
                   request.title, request.filter));
    FileResult r;
    // Hands the caller's own filter index back, so the cancelled result still carries the earlier
    // choice.
    r.filterIndex = request.filterIndex;
    return r;
}

QString ConsoleBackend::Folder(const FolderRequest &request)
{
    Write(QStringLiteral("Folder dialog \"%1\": cancelled, no one to answer").arg(request.title));
    return QString();
}

bool ConsoleBackend::Print(const PrintRequest &request)
{
    Write(QStringLiteral("%1 dialog \"%2\": cancelled, no one to answer")
              .arg(request.mode == PrintRequest::Mode::Setup ? QStringLiteral("Print setup") : QStringLiteral("Print"),
                   request.title));
    return false;
}

ColorResult ConsoleBackend::Color(const ColorRequest &request)
{
    Write(QStringLiteral("Colour dialog \"%1\": cancelled, no one to answer").arg(request.title));
    ColorResult r;
    r.color = request.initial;
    return r;
}

QString ConsoleBackend::Input(const InputRequest &request)
{
    Write(QStringLiteral("Input box \"%1\": \"%2\": cancelled, no one to answer").arg(request.title, request.prompt));
    return QString();
}

} // namespace zv::ui
