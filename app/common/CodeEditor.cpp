#include "common/CodeEditor.h"

#include "common/Globals.h"
#include "common/faces/frmAddCodeFace.h"
#include "common/modForms.h"
#include "common/modLists.h"
#include "common/modWindows.h"

#include <QComboBox>
#include <QLineEdit>

void ShowCodeEditorFor(const QString &code)
{
    QWidget *editor = Forms::LoadForm(frmAddCodeFace::Name);
    if (!editor)
        return;
    if (auto *box = editor->findChild<QLineEdit *>(QString::fromLatin1(frmAddCodeFace::names::txtCode)))
        box->setText(code);
    if (auto *exchange = editor->findChild<QComboBox *>(QString::fromLatin1(frmAddCodeFace::names::cmbExchange)))
        SelectComboByData(Default_Exchange, exchange);
    if (auto *via = editor->findChild<QComboBox *>(QString::fromLatin1(frmAddCodeFace::names::cmbUpdateVia)))
        if (Default_update >= 0 && Default_update < via->count())
            SetComboIndex(via, Default_update);
    modWindows::ShowWindow(editor);
    modWindows::PlacementFrame(editor)->raise();
    if (auto *name = editor->findChild<QWidget *>(QString::fromLatin1(frmAddCodeFace::names::txtCompanyName)))
        name->setFocus();
}
