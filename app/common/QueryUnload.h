#pragma once
// Windows that may refuse to close (edits not yet saved) have a Q_INVOKABLE
// `bool Form_QueryUnload(int UnloadMode)`; true cancels the close.
#include "common/modForms.h"

namespace QueryUnload {

inline constexpr char Member[] = "Form_QueryUnload";

// Why a window is asked.
enum Mode { ControlMenu = 0, Code = 1, MainWindow = 5 };

// Asks every loaded window but `except` in load order; true as soon as one cancels (the rest are not asked).
inline bool AnyRefuses(int mode, const QWidget *except = nullptr)
{
    for (QWidget *w : Forms::Loaded()) {
        if (w == except)
            continue;
        const std::optional<QVariant> cancel = Forms::CallByNameResult(w, Member, {mode});
        if (cancel && cancel->toBool())
            return true;
    }
    return false;
}

} // namespace QueryUnload
