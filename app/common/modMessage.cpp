#include "common/modMessage.h"

#include "common/SettingsStore.h"
#include "common/WaitCursor.h"
#include "runtime/Error.h"
#include "runtime/Value.h"
#include "ui/Ui.h"

QString MessageText;

namespace modMessage {

bool IsSwitchedOff(const QString &key)
{
    if (key.isEmpty())
        return false;
    const QString flag = Settings().GetSetting(QStringLiteral("Messages"), key, QStringLiteral("0"));
    // A damaged flag must not answer for the user: the message is shown instead.
    if (!zv::IsNumeric(zv::Variant(flag)))
        return false;
    try {
        return zv::CDbl(zv::Variant(flag)) == 1.0;
    } catch (const zv::Error &) {
        return false;
    }
}

} // namespace modMessage

int ShowMessage(const QString &Text, int Buttons, int Icon, const QString &Caption, const QString &DontShowKey,
                const QString &Footer)
{
    if (modMessage::IsSwitchedOff(DontShowKey))
        return 0;
    // An hourglass left on by the caller must not stay over the message.
    modWindows::ClearWaitCursors();
    zv::ui::MessageRequest request;
    request.text = Text;
    request.buttons = Buttons;
    request.icon = Icon;
    request.caption = Caption;
    request.footer = Footer;
    request.dontShowKey = DontShowKey;
    try {
        return zv::ui::Show(request);
    } catch (const zv::Error &) {
        return 0; // never an error for the caller: the message is simply not answered
    }
}
