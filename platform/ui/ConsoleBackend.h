#pragma once
// The back-end of command-line tools: every request is written to stderr and answered at once,
// without waiting for input. A message gets its default button when the set has it, else OK when
// the set has it, else result::None (as a box closed without an answer, so no question is taken as
// Yes); every dialog is cancelled.
#include "ui/Ui.h"

#include <cstdio>

namespace zv::ui {

class ConsoleBackend : public Backend {
public:
    explicit ConsoleBackend(std::FILE *out = stderr) : out_(out) {}

    // The answer a message gets here.
    static int AnswerFor(const MessageRequest &request);

    int Message(const MessageRequest &request) override;
    FileResult File(const FileRequest &request) override;
    QString Folder(const FolderRequest &request) override;
    bool Print(const PrintRequest &request) override;
    ColorResult Color(const ColorRequest &request) override;
    QString Input(const InputRequest &request) override;

private:
    void Write(const QString &line);
    std::FILE *out_;
};

} // namespace zv::ui
