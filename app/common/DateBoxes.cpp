#include "common/DateBoxes.h"

#include "common/modFunctions.h"
#include "common/modMessage.h"
#include "common/modWindows.h"

#include "controls/datepicker/DatePicker.h"
#include "ui/Ui.h"

#include <QString>
#include <QVariant>

namespace DateBoxes {

namespace {

void Tell(const QString &caption, const QString &typed)
{
    ShowMessage(NotADateMessage(caption, typed), zv::ui::buttons::OK, zv::ui::icon::Information);
}

} // namespace

namespace {
const char *const kCaption = "zvDateCaption";
}

void RefuseNonDates(zv::controls::DatePicker *box, const QString &caption)
{
    box->setProperty(kCaption, caption);
    // The picker has put its last good date back before it tells, so the message's focus cannot find the
    // typed text again; the box then gets the focus back for a second try.
    QObject::connect(box, &zv::controls::DatePicker::TypedNoDate, box, [box, caption](const QString &typed) {
        Tell(caption, typed);
        box->setFocus();
        modWindows::LetGoOfPressedButtons(box->window());
    });
}

bool RefuseUnreadDates(std::initializer_list<zv::controls::DatePicker *> boxes)
{
    for (zv::controls::DatePicker *box : boxes) {
        if (!box || !box->isEnabled())
            continue;
        if (!box->Commit())
            return true; // told as it was refused
        if (const QString refused = box->Refused(); !refused.isEmpty()) {
            Tell(box->property(kCaption).toString(), refused);
            box->setFocus();
            return true;
        }
    }
    return false;
}

void RefuseNonDatesInCell(zv::controls::DatePicker *box, std::function<QString()> caption)
{
    QObject::connect(box, &zv::controls::DatePicker::TypedNoDate, box,
                     [caption = std::move(caption)](const QString &typed) { Tell(caption(), typed); });
}

} // namespace DateBoxes
