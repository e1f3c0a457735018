#pragma once
// The one help window of the process (libzvhelpwin.so): contents, index and search of a Qt Help
// collection on the left, the page on the right. The engine works on a per-user copy of the collection, so the search
// index and the engine's own bookkeeping never write into the program folder.
#include "help/HelpView.h"

#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

class QHelpEngine;
class QLineEdit;
class QTabWidget;

namespace zvaddon {

class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    HelpBrowser(QHelpEngine *engine, QWidget *parent);
    QVariant loadResource(int type, const QUrl &name) override;

private:
    QHelpEngine *engine_;
};

class HelpWindow : public HelpView {
    Q_OBJECT
public:
    // `collection` is the built collection file; its documentation files lie beside it.
    explicit HelpWindow(const QString &collection);
    ~HelpWindow() override;

    bool IsValid() const override { return valid_; }
    QString SourceCollection() const override { return source_; }
    QHelpEngine *Engine() const { return engine_; }
    HelpBrowser *Browser() const override { return browser_; }
    QTabWidget *Tabs() const { return tabs_; }

    QUrl UrlOf(const QString &path) const override;
    QUrl TopicUrl(int number) const override;
    QUrl KeywordUrl(const QString &keywords) const override;
    QUrl HomeUrl() const override;
    QString PopupText(const QString &file, int id) const override;

    void PlaceFirst(QWidget *owner) override;

    void ShowPage(const QUrl &url) override;
    void ShowMissingTopic(int number) override;
    void ShowTab(Tab tab) override;
    void EnsureSearchIndex() override;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    // Marks the page on show in the contents tree.
    void SyncContents();

    QString source_;
    QHelpEngine *engine_ = nullptr;
    HelpBrowser *browser_ = nullptr;
    QTabWidget *tabs_ = nullptr;
    QLineEdit *indexFilter_ = nullptr;
    QString namespace_;
    bool valid_ = false;
    bool indexing_ = false;
};

// The per-user copy of a collection and its documentation files, refreshed when the built one changed.
QString WorkingCollection(const QString &collection);

} // namespace zvaddon
