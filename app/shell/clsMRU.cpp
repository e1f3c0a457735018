/*
 * Keeps the recently used files, newest first, and carries them between the settings and the
 * menus. LoadList fills the list, AddFile and Remove change it in memory only, SaveList stores it
 * and UpdateMenu shows it, so a change needs both of the last two to be stored and seen.
 * Duplicates are found with SameFile rather than by their text alone.
 */
#include "shell/clsMRU.h"

#include "common/SettingsStore.h"
#include "common/capplog.h"
#include "common/modFile.h"
#include "common/modFunctions.h"
#include "registry/Registry.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

namespace {
const QString kSection = QStringLiteral("MRUFiles");
}

namespace {
// Paths name one file as the file system sees it: case counts, and a link to a file is that file.
bool SameFile(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    // The canonical path is empty for a file that does not exist. The cleaned absolute paths then
    // decide, so "/a/../b.zvd" still matches "/b.zvd".
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    if (!canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath())
        return true;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}
} // namespace

qsizetype clsMRU::indexOf(const QString &path) const
{
    for (qsizetype i = 0; i < files_.size(); ++i)
        if (SameFile(files_[i], path))
            return i;
    return -1;
}

void clsMRU::AddFile(const QString &path)
{
    // A file already listed is taken out before it is put first, so it moves up rather than
    // appearing twice.
    const qsizetype at = indexOf(path);
    if (at >= 0)
        files_.removeAt(at);
    files_.prepend(path);
    // The empty test ends the loop should number_ be negative.
    while (files_.size() > number_ && !files_.isEmpty())
        files_.removeLast();
}

void clsMRU::Remove(const QString &path)
{
    const qsizetype at = indexOf(path);
    if (at >= 0)
        files_.removeAt(at);
}

QString clsMRU::ITem(std::int16_t position) const
{
    if (position < 1 || position > files_.size())
        return QString();
    return files_[position - 1];
}

void clsMRU::LoadList()
{
    try {
        const auto stored = Settings().GetAllSettings(kSection);
        // With nothing stored, the list in memory stays as it is.
        if (stored.isEmpty())
            return;
        files_.clear();
        for (const auto &entry : stored) {
            const QString &path = entry.second;
            if (!FileExists(path))
                continue;
            // The loop runs over its own copy of the entries, so deleting the section does not
            // disturb it.
            if (indexOf(path) >= 0) {
                // Written anew by the next save.
                Settings().DeleteSetting(kSection);
                continue;
            }
            files_.append(path);
        }
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Class, QStringLiteral("clsMRU"), QStringLiteral("LoadList"), e, true);
    }
}

void clsMRU::SaveList()
{
    // One write of the settings file; none when the list is as stored.
    zv::reg::Batch batch;
    // Cleared first because a shorter list would leave old numbers behind: going from five files
    // to three, entries 4 and 5 would remain.
    Settings().DeleteSetting(kSection);
    for (qsizetype i = 0; i < files_.size(); ++i)
        Settings().SaveSetting(kSection, QString::number(i + 1), files_[i]);
}

void clsMRU::UpdateMenu(const QList<QAction *> &mnuMRUFiles, const QList<QAction *> &mnuDelete) const
{
    for (const QList<QAction *> *menu : {&mnuMRUFiles, &mnuDelete}) {
        // Item 0 ends up hidden in either case and items 1 to 5 hold files, so a menu with fewer
        // than six actions is left alone.
        if (menu->size() < 6)
            continue;
        if (files_.isEmpty()) {
            for (int i = 0; i < 6; ++i)
                (*menu)[i]->setVisible(false);
            (*menu)[1]->setText(QStringLiteral("No Recent Files"));
            (*menu)[1]->setData(QString());
            (*menu)[1]->setVisible(true);
            continue;
        }
        (*menu)[0]->setVisible(false);
        for (int i = 1; i < 6; ++i) {
            QAction *item = (*menu)[i];
            if (i <= files_.size()) {
                // A "&" in a path is shown, not taken for an access key.
                item->setText(MakePathShort(files_[i - 1], 50).replace(QLatin1Char('&'), QStringLiteral("&&")));
                // The full path goes with the action, as its text may be shortened.
                item->setData(files_[i - 1]);
                item->setVisible(true);
            } else {
                item->setVisible(false);
            }
        }
    }
}
