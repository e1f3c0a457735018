#pragma once
// A modal window of the folder: it opens centred on the window it was opened from, and Escape closes it
// through its close event, where it may still refuse or tidy up, rather than hiding it.
#include "cash/CentreOnOwner.h"

#include <QDialog>
#include <QKeyEvent>
#include <QShowEvent>

namespace cash {

class OwnedDialog : public QDialog {
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QDialog::keyPressEvent(event);
    }
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        if (centred_)
            return;
        centred_ = true;
        CentreOnOwner(this);
    }
    void reject() override { close(); }

private:
    bool centred_ = false;
};

} // namespace cash
