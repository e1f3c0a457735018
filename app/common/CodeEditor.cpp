#include "common/CodeEditor.h"

#include "common/Globals.h"
#include "common/faces/frmAddCodeFace.h"
#include "common/modForms.h"
#include "common/modLists.h"
#include "common/modWindows.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace {

const char *const kReturnName = "zvCodeEditorReturn";

// Rides on the editor, so it goes when the editor goes, closed with Save or not.
class CodeEditorReturn : public QObject {
public:
    CodeEditorReturn(QWidget *editor, QObject *owner, std::function<void(const QString &)> saved)
        : QObject(editor), owner_(owner), saved_(std::move(saved))
    {
        setObjectName(QString::fromLatin1(kReturnName));
    }
    void Saved(const QString &code) const
    {
        if (owner_ && saved_)
            saved_(code);
    }

private:
    QPointer<QObject> owner_;
    std::function<void(const QString &)> saved_;
};

} // namespace

void CodeEditorSaved(QWidget *editor, const QString &code)
{
    if (!editor)
        return;
    auto *back = editor->findChild<CodeEditorReturn *>(QString::fromLatin1(kReturnName), Qt::FindDirectChildrenOnly);
    if (!back)
        return;
    // Heard once: an editor kept open for another code does not call the trade back again.
    back->setParent(nullptr);
    back->Saved(code);
    delete back;
}

void SelectNewCodeDefaults(QComboBox *exchange, QComboBox *updateVia)
{
    if (exchange)
        SelectComboByData(Default_Exchange, exchange);
    if (updateVia && Default_update >= 0 && Default_update < updateVia->count())
        SetComboIndex(updateVia, Default_update);
}

void ShowCodeEditorFor(const QString &code, QObject *owner, std::function<void(const QString &code)> saved)
{
    QWidget *editor = Forms::LoadForm(frmAddCodeFace::Name);
    if (!editor)
        return;
    // The last caller's answer wins: an editor already open for another prompt answers this one.
    delete editor->findChild<CodeEditorReturn *>(QString::fromLatin1(kReturnName), Qt::FindDirectChildrenOnly);
    if (owner && saved)
        new CodeEditorReturn(editor, owner, std::move(saved));
    // Another code than the one it holds, stored or being added, starts afresh: nothing of that code, its row
    // least of all, may reach this one's save. The new code it already holds keeps what the trader typed.
    if (!frmAddCodeFace::HoldsNewCode(editor, code)) {
        frmAddCodeFace::StartAfresh(editor);
        if (auto *box = editor->findChild<QLineEdit *>(QString::fromLatin1(frmAddCodeFace::names::txtCode)))
            box->setText(code);
        SelectNewCodeDefaults(editor->findChild<QComboBox *>(QString::fromLatin1(frmAddCodeFace::names::cmbExchange)),
                              editor->findChild<QComboBox *>(QString::fromLatin1(frmAddCodeFace::names::cmbUpdateVia)));
    }
    modWindows::ShowWindow(editor);
    modWindows::PlacementFrame(editor)->raise();
    if (auto *name = editor->findChild<QWidget *>(QString::fromLatin1(frmAddCodeFace::names::txtCompanyName)))
        name->setFocus();
}
