#pragma once
// The report catalogue: the portfolio's reports in four groups on the left, the chosen report's
// period and filter frames on the right. Display opens its template into CurrentReport, fills it from
// the report's own statement and hands it to the viewer; Print and Export display it first.
#include "reports/ReportData.h"

#include <QWidget>
#include <memory>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class ctlTopBar;
namespace zv::controls {
class DatePicker;
class ExplorerBar;
class ExplorerItem;
class ImageList;
} // namespace zv::controls
namespace zv::report {
class Report;
class Task;
} // namespace zv::report

class frmReports : public QWidget {
    Q_OBJECT
public:
    static const QString &FormName();
    // The group list: key, caption, description and the "Settings" value of its state.
    struct GroupDef {
        const char *key, *caption, *description, *setting;
    };
    static const std::vector<GroupDef> &Groups();

    explicit frmReports(QWidget *parent = nullptr);
    ~frmReports() override;

    // The three report commands, also reached by name from the main window's report popup.
    Q_INVOKABLE void cmdView_Click();
    Q_INVOKABLE void Printreport();
    Q_INVOKABLE void Exportreport();

    // The entry chosen in the group list, as its click does.
    void menuBar_ButtonClick(zv::controls::ExplorerItem *item);
    // The window's state as the data selection reads it.
    reports::ReportChoice Choice() const;
    // Runs the selected report's statement into the template being filled, its phases told to `task`;
    // false when nothing is to be shown (its progress cancelled among them).
    bool SetDataForReport(zv::report::Task &task);

    bool Abandoned() const { return blnAbandoned; }
    const QString &SelectedKey() const { return selectedKey_; }

    ctlTopBar *TopBar = nullptr;
    zv::controls::ExplorerBar *ctlExplorerBar = nullptr;
    zv::controls::ImageList *imList3 = nullptr;
    QLabel *lblReport = nullptr;
    QGroupBox *Frame = nullptr;
    QLabel *lblDescription = nullptr;
    QGroupBox *fraDate = nullptr;
    QComboBox *cmbMonth = nullptr;
    QLabel *lblCustom = nullptr;
    QLabel *lblFrom = nullptr;
    zv::controls::DatePicker *dtStart = nullptr;
    QLabel *lblTo = nullptr;
    zv::controls::DatePicker *dtEnd = nullptr;
    QGroupBox *fraCode = nullptr;
    QComboBox *cmbCode = nullptr;
    QGroupBox *fraSystem = nullptr;
    QComboBox *cmbSystem = nullptr;
    QGroupBox *fraInstrument = nullptr;
    QComboBox *cmbInstrument = nullptr;
    QGroupBox *fraAccount = nullptr;
    QComboBox *cmbAccount = nullptr;
    QPushButton *cmdView = nullptr;
    QToolButton *cmdMore = nullptr;
    QPushButton *cmdClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    QSize leastSize() const;
    int barWidth() const;
    void arrange();
    void Form_Load();
    void ReportsFirstInTabOrder();
    void Form_Unload();
    void LoadList();
    void cmbMonth_Click();
    void DatesChosen();
    void cmdMore_Click();
    void ctlTopBar_HelpClick();

    QString selectedKey_;
    QString owner_, company_;
    std::shared_ptr<zv::report::Report> opened_; // the template being filled by a display
    bool blnAbandoned = true;
    bool unloaded_ = false;
    bool showingMonth_ = false; // the pickers are being set to the chosen month, not by the user
};
