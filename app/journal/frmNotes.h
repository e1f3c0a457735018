#pragma once
// The trade notes window: one journal entry about a trade or a code, its analysis on six tabs and the
// list of its screen shots.
#include "journal/NotesStore.h"

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QWidget>

class ctlTopBar;
class Keybox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zv::controls {
class DatePicker;
class Grid;
class TabStrip;
} // namespace zv::controls

class frmNotes : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool blnLoading MEMBER blnLoading)
public:
    explicit frmNotes(QWidget *parent = nullptr);
    ~frmNotes() override;

    // The window as loading leaves it: boxes empty, lists without a selection, date today, no labels.
    Q_INVOKABLE void ResetEntry();
    // Shows the stored entry `ID`: a Notes_ID, or with blnIsNotes a trade's Buy_ID. A trade without an
    // entry leaves a new entry tied to that trade.
    Q_INVOKABLE void Update(int ID, bool blnIsNotes);
    // Whether the window shows the entry Update(ID, blnIsNotes) would show (stored or not yet).
    Q_INVOKABLE bool Shows(int ID, bool blnIsNotes) const;
    // Stores the entry; closes the window unless blnLoading. False (logged, window open) when it failed.
    Q_INVOKABLE bool btnSave_Click();
    // Stores the entry and keeps the window open: its Notes_ID, 0 when the save failed.
    Q_INVOKABLE int SaveEntry();
    Q_INVOKABLE void LoadScreenShots();

    bool blnLoading = false;

    ctlTopBar *TopBar = nullptr;
    zv::controls::TabStrip *tabStrip = nullptr;
    zv::controls::DatePicker *dtDate = nullptr;
    zv::controls::Grid *grdPicture = nullptr;
    QLabel *lblRec_ID = nullptr;
    QLabel *lblTrade_ID = nullptr;
    QLabel *lblcode_ID = nullptr;
    QLabel *lblCode = nullptr;
    QComboBox *cmbEMA[4] = {};
    QComboBox *cmbIndicator[5] = {};
    QPushButton *cmdTrade = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *cmdAddNewScreenShot = nullptr;

    // The box of a column's field ("SharePrice" -> txtSharePrice): a Keybox or a QPlainTextEdit.
    QWidget *Box(const QString &column) const { return boxes_.value(column); }
    QString BoxText(const QString &column) const;
    void SetBoxText(const QString &column, const QString &text);

    void cmdTrade_Click();
    void cmdAddNewScreenShot_Click();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *BuildGeneral(QWidget *parent);
    QWidget *BuildAverages(QWidget *parent);
    QWidget *BuildIndicators(QWidget *parent);
    QWidget *BuildGreeks(QWidget *parent);
    QWidget *BuildResults(QWidget *parent);
    QWidget *BuildScreenShots(QWidget *parent);
    QWidget *NewBox(QWidget *parent, const char *control);
    void GridSetup();
    void Form_Unload();
    void grdPicture_Click();
    void Report(short mode, const char *routine);
    void ctlTopBar_HelpClick();
    // The entry as the window holds it.
    journal::NoteSave Entry() const;
    // The stored entry the window shows, as it shows it now.
    void RememberStored();

    QHash<QString, QWidget *> boxes_; // column -> box
    lot_state::Opened opened_;
    QPixmap imgButton_;
    bool placed_ = false;
    bool unloaded_ = false;
};
