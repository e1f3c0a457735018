#pragma once
// The backup window as the main window and the error logger open it: by name, from folders before its own.
#include "common/modForms.h"

#include <QAbstractButton>
#include <QString>

namespace frmBackupFace {

inline const QString Name = QStringLiteral("frmBackup");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(optRestore);
} // namespace names

// Loads the window (nothing when it is not there); in restore mode it switches over before it shows.
inline QWidget *Load(bool restore, const QString &module = QString(), const QString &routine = QString())
{
    QWidget *window = module.isEmpty() ? Forms::LoadForm(Name) : Forms::LoadFormFor(Name, module, routine);
    if (window && restore)
        if (auto *option = window->findChild<QAbstractButton *>(QLatin1String(names::optRestore)))
            option->setChecked(true);
    return window;
}

// Shows it modal in backup or restore mode.
inline void Show(bool restore, const QString &module = QString(), const QString &routine = QString())
{
    if (QWidget *window = Load(restore, module, routine))
        Forms::ShowModal(window);
}

} // namespace frmBackupFace
