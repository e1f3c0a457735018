#pragma once
// The help topic of a window of this folder, shown in the help window "Main".
#include "common/Globals.h"

namespace cash {

inline void ShowHelpTopic(int topic)
{
    if (!AppHelp)
        return;
    AppHelp->SetHHTopicID(topic);
    AppHelp->SetHHWindow(QStringLiteral("Main"));
    AppHelp->HHDisplayTopicID(nullptr);
}

} // namespace cash
