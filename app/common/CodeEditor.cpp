#include "common/CodeEditor.h"

#include "common/Globals.h"
#include "common/modForms.h"
#include "common/modLists.h"
#include "common/modWindows.h"

#include <QComboBox>
#include <QLineEdit>

void ShowCodeEditorFor(const QString &code)
{
    QWidget *editor = Forms::LoadForm(QStringLiteral("frmAddCode"));
    if (!editor)
        return;
    if (auto *box = editor->findChild<QLineEdit *>(QStringLiteral("txtCode")))
        box->setText(code);
    if (auto *exchange = editor->findChild<QComboBox *>(QStringLiteral("cmbExchange")))
        SelectComboByData(Default_Exchange, exchange);
    if (auto *via = editor->findChild<QComboBox *>(QStringLiteral("cmbUpdateVia")))
        if (Default_update >= 0 && Default_update < via->count())
            SetComboIndex(via, Default_update);
    modWindows::ShowWindow(editor);
    modWindows::PlacementFrame(editor)->raise();
    if (auto *name = editor->findChild<QWidget *>(QStringLiteral("txtCompanyName")))
        name->setFocus();
}
