#include "setup/EditorSupport.h"

#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "runtime/Value.h"
#include "ui/Ui.h"

#include <QComboBox>

namespace setup {

Keybox *TextBox(QWidget *parent, const char *name, int maxLength, int decimals)
{
    auto *box = new Keybox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaxLength(maxLength);
    box->SetDecimals(decimals);
    return box;
}

QComboBox *DropDownList(QWidget *parent, const char *name, const QStringList &entries)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(entries);
    list->setCurrentIndex(-1);
    return list;
}

void Refuse(const QString &message, QWidget *focus)
{
    MessageText = message;
    ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information);
    if (focus)
        focus->setFocus();
}

bool RefuseNotNumber(Keybox *box)
{
    const QString text = box->text();
    if (text.isEmpty() || zv::IsNumeric(zv::Variant(text)))
        return false;
    box->clear();
    Refuse(QStringLiteral("Value entered was not a number."), box);
    return true;
}

void CheckNumberOnLeave(Keybox *box)
{
    QObject::connect(box, &Keybox::LostFocus, box, [box] { RefuseNotNumber(box); });
}

void KeepPlacement(QWidget *editor, bool saving, bool useSize, long width, long height)
{
    StartupWindowpos(editor, saving, useSize, useSize, true, true, width, height);
}

} // namespace setup
