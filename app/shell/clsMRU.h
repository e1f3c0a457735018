#pragma once
// The recently opened portfolios: at most Number full paths, most recent first, no path twice
// (compared as the file system does: case counts, a link is the file it names), kept in the settings
// section "MRUFiles" as "1", "2", ...
#include <QList>
#include <QString>
#include <cstdint>

class QAction;

class clsMRU {
public:
    void AddFile(const QString &path);
    void Remove(const QString &path);
    void Clear() { files_.clear(); }
    std::int32_t count() const { return static_cast<std::int32_t>(files_.size()); }
    // 1-based; "" outside the list.
    QString ITem(std::int16_t position) const;
    std::int16_t Number() const { return number_; }
    void SetNumber(std::int16_t number) { number_ = number; }

    // Replaces the list with the stored one, leaving out files that no longer exist. A missing or
    // empty section leaves the list as it is.
    void LoadList();
    void SaveList();
    // Fills the two menus of six entries each (entry 0 a hidden placeholder).
    void UpdateMenu(const QList<QAction *> &mnuMRUFiles, const QList<QAction *> &mnuDelete) const;

private:
    qsizetype indexOf(const QString &path) const;

    QList<QString> files_;
    std::int16_t number_ = 5;
};
