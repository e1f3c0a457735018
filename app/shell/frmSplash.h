#pragma once
// The splash window shown while the program starts, and the same window made taller as the About box.
#include <QTimer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class frmSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr int SplashHeightTwips = 3720;
    static constexpr int AboutHeightTwips = 6330;

    explicit frmSplash(QWidget *parent = nullptr);
    ~frmSplash() override;

    // The one splash or About window, or null.
    static frmSplash *Current();

    // Shows "splash.jpg" of the program folder in imgLogo, else a picture of the program's name and version.
    void LoadLogo();
    // Starts drawing that picture beside the start's first steps, when there is no "splash.jpg"; the
    // drawing is waited for before the toolkit goes.
    static void StartLogo();
    static void AwaitLogo();
    // Turns the window, not yet shown, into the About box.
    void About();

    QTimer ctlTimer;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void unloadSelf();
    void addNotice();

    QLabel *imgLogo;
    QLabel *lblZorvaneVersion;
    QLabel *lblDatbaseVersion;
    QPlainTextEdit *txtCopyRight = nullptr;
    QPushButton *cmdClose = nullptr;
};
