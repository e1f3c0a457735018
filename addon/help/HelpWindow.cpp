/*
 * Builds the help window over a private copy of the help collection, with contents, index and
 * search on the left and the page on the right. WorkingCollection makes the copy and the
 * constructor opens the engine on it. Links chosen in the three tabs go through ShowPage, which
 * loads the page into the browser and then marks it in the contents tree; the browser in turn
 * reads qthelp pages from the engine. Contents and index are built in the background after the
 * constructor returns, so a keyword lookup may have to wait for them.
 */
#include "help/HelpWindow.h"

#include "runtime/Beside.h"
#include "ui/Paths.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpContentItem>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zvaddon {

namespace {

// Size and modification time decide whether the copy is current; the contents are not compared.
bool CopyIfChanged(const QString &from, const QString &to)
{
    const QFileInfo src(from);
    const QFileInfo dst(to);
    if (dst.exists() && dst.size() == src.size() && dst.lastModified() == src.lastModified())
        return true;
    // QFile::copy refuses to overwrite, so an outdated copy has to go first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return false;
    QFile copy(to);
    if (copy.open(QIODevice::ReadWrite)) {
        // Gives the copy its source's time, which is what the check above compares on the next
        // run. Without it the file would be copied again each time.
        copy.setFileTime(src.lastModified(), QFileDevice::FileModificationTime);
        copy.close();
    }
    // A copy inherits its source's permissions; a read-only installation would otherwise leave a
    // collection that the engine cannot write to.
    QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    return true;
}

} // namespace

// Returns the path of the copy, or an empty string when the folder, the collection or one of the
// copies fails. The constructor takes an empty result as an invalid window.
QString WorkingCollection(const QString &collection)
{
    const QFileInfo info(collection);
    // One copy per built collection, so two program folders never share an index.
    const QByteArray key =
        QCryptographicHash::hash(info.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    const QString dir = zv::ui::DataFolder() + "/Zorvane Software/Zorvane/Help/" + QString::fromLatin1(key);
    if (!QDir().mkpath(dir))
        return QString();

    QStringList docs;
    {
        // Opened read-only, just to list the documentation files. The block ends the probe's life
        // before the copying starts, so the built collection is no longer open by then.
        QHelpEngineCore probe(info.absoluteFilePath());
        probe.setReadOnly(true);
        if (!probe.setupData())
            return QString();
        for (const QString &ns : probe.registeredDocumentations())
            docs << probe.documentationFileName(ns);
    }
    if (docs.isEmpty())
        return QString();
    for (const QString &doc : docs) {
        // Files keep their place relative to the collection, so relative references still hold in
        // the copy. Beside /app/Zorvane.qhc, /app/Zorvane.qch becomes "Zorvane.qch" and is copied;
        // /other/x.qch becomes "../other/x.qch" and is skipped.
        const QString rel = info.absoluteDir().relativeFilePath(doc);
        if (rel.startsWith("..") || QDir::isAbsolutePath(rel))
            continue; // registered elsewhere: the copy finds it by its own absolute path
        QDir().mkpath(QFileInfo(dir + "/" + rel).absolutePath());
        if (!CopyIfChanged(doc, dir + "/" + rel))
            return QString();
    }
    // The collection comes after its documents, so a document that cannot be copied stops the work
    // before this step. If the copy was written to since the last run, its size or time differs
    // and the built collection replaces it.
    const QString target = dir + "/" + info.fileName();
    if (!CopyIfChanged(info.absoluteFilePath(), target))
        return QString();
    return target;
}

HelpBrowser::HelpBrowser(QHelpEngine *engine, QWidget *parent) : QTextBrowser(parent), engine_(engine)
{
    setOpenLinks(true);
    setOpenExternalLinks(true);
}

// The browser asks here for pages and also for the images and style sheets they name. Qt itself
// cannot fetch qthelp addresses, so those are answered with the engine's bytes; other schemes keep
// the normal handling.
QVariant HelpBrowser::loadResource(int type, const QUrl &name)
{
    if (name.scheme() == QLatin1String("qthelp"))
        return engine_->fileData(name);
    return QTextBrowser::loadResource(type, name);
}

namespace {

// Where the help window stood when it last closed, for the next one of this run.
QRect &lastPlace()
{
    static QRect place;
    return place;
}

} // namespace

// A remembered place wins over the owner. Otherwise the window is centred on the owner's top-level
// window, then on the first visible main window, then on the screen. Call it once the window has
// its size, since the centring uses it: around a centre of (1000, 600), a 960 x 640 window starts
// at (520, 280).
void HelpWindow::PlaceFirst(QWidget *owner)
{
    if (lastPlace().isValid()) {
        setGeometry(lastPlace());
        return;
    }
    QWidget *over = owner ? owner->window() : nullptr;
    if (!over || over == this)
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow *>(w) && w->isVisible()) {
                over = w;
                break;
            }
    const QRect around = over && over != this ? over->frameGeometry()
                         : screen()           ? screen()->availableGeometry()
                                              : QRect();
    if (!around.isValid())
        return;
    QPoint place = around.center() - QPoint(width() / 2, height() / 2);
    // Never with its title bar above the screen.
    if (const QScreen *on = over ? over->screen() : screen())
        place.setY(qMax(place.y(), on->availableGeometry().top()));
    move(place);
}

void HelpWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The window is deleted as it closes, so its place has to be stored outside it, and closing
    // passes through here. Embedded in another widget, its geometry would be relative to the
    // parent and of no use as a screen position.
    if (isWindow())
        lastPlace() = geometry();
}

// source_ keeps the absolute path of the built collection, even though the engine works on the
// copy.
HelpWindow::HelpWindow(const QString &collection) : source_(QFileInfo(collection).absoluteFilePath())
{
    setObjectName("HelpWindow");
    setWindowTitle(tr("Zorvane Help"));
    // Closing destroys the object, so a pointer kept elsewhere dangles unless it is guarded, as
    // QPointer does.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(960, 640);
    // Escape, Ctrl+W and the platform's own close keys, each once (a key given twice would fire neither).
    QList<QKeySequence> closing{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (const QKeySequence &keys : QKeySequence::keyBindings(QKeySequence::Close))
        if (!closing.contains(keys))
            closing.append(keys);
    for (const QKeySequence &keys : closing)
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);

    const QString working = WorkingCollection(source_);
    // An engine is created even when there is no working copy, because the widgets below are taken
    // from it. In that case valid_ is false and setupData is not called.
    engine_ = new QHelpEngine(working.isEmpty() ? source_ : working, this);
    valid_ = !working.isEmpty() && engine_->setupData() && !engine_->registeredDocumentations().isEmpty();
    // UrlOf builds its addresses in this first namespace only, so pages given by path must belong
    // to it.
    if (valid_)
        namespace_ = engine_->registeredDocumentations().constFirst();

    auto *contents = engine_->contentWidget();
    contents->setObjectName("helpContents");
    auto *index = engine_->indexWidget();
    index->setObjectName("helpIndex");
    indexFilter_ = new QLineEdit;
    indexFilter_->setObjectName("helpIndexFilter");
    indexFilter_->setPlaceholderText(tr("Type in the keyword to find"));
    auto *indexPage = new QWidget;
    auto *indexLayout = new QVBoxLayout(indexPage);
    indexLayout->setContentsMargins(4, 4, 4, 4);
    indexLayout->addWidget(indexFilter_);
    indexLayout->addWidget(index);
    connect(indexFilter_, &QLineEdit::textChanged, index, [index](const QString &text) { index->filterIndices(text); });
    connect(indexFilter_, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);

    auto *search = engine_->searchEngine();
    auto *query = search->queryWidget();
    query->setObjectName("helpSearchQuery");
    auto *results = search->resultWidget();
    results->setObjectName("helpSearchResults");
    auto *searchPage = new QWidget;
    auto *searchLayout = new QVBoxLayout(searchPage);
    searchLayout->setContentsMargins(4, 4, 4, 4);
    searchLayout->addWidget(query);
    searchLayout->addWidget(results, 1);
    connect(query, &QHelpSearchQueryWidget::search, search, [search, query] { search->search(query->searchInput()); });

    tabs_ = new QTabWidget;
    tabs_->setObjectName("helpTabs");
    // The order must follow the Tab enum (Contents 0, Index 1, Search 2): ShowTab passes its value
    // as the tab number and the slot below compares the number with Search.
    tabs_->addTab(contents, tr("Contents"));
    tabs_->addTab(indexPage, tr("Index"));
    tabs_->addTab(searchPage, tr("Search"));
    // Full-text indexing is put off until the Search tab is first opened, so a reader who never
    // searches does not pay for it.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab == Search)
            EnsureSearchIndex();
    });

    browser_ = new HelpBrowser(engine_, this);
    browser_->setObjectName("helpPage");
    auto *back = new QToolButton;
    back->setObjectName("helpBack");
    back->setText(tr("Back"));
    auto *forward = new QToolButton;
    forward->setObjectName("helpForward");
    forward->setText(tr("Forward"));
    auto *home = new QToolButton;
    home->setObjectName("helpHome");
    home->setText(tr("Home"));
    connect(back, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(home, &QToolButton::clicked, this, [this] { ShowPage(HomeUrl()); });
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);
    // The two availability signals arrive only with browsing, so a new window has to start with
    // both buttons off.
    back->setEnabled(false);
    forward->setEnabled(false);

    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addWidget(home);
    bar->addStretch();
    rightLayout->addLayout(bar);
    rightLayout->addWidget(browser_, 1);

    auto *split = new QSplitter;
    split->addWidget(tabs_);
    split->addWidget(right);
    split->setStretchFactor(1, 3);
    // 280 + 680 makes up the 960 pixels set by resize above.
    split->setSizes({280, 680});
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(split);

    connect(contents, &QHelpContentWidget::linkActivated, this, &HelpWindow::ShowPage);
    connect(index, &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink &link, const QString &) { ShowPage(link.url); });
    // A keyword that leads to several pages opens the first of them, with no choice offered.
    connect(index, &QHelpIndexWidget::documentsActivated, this, [this](const QList<QHelpLink> &links, const QString &) {
        if (!links.isEmpty())
            ShowPage(links.constFirst().url);
    });
    connect(results, &QHelpSearchResultWidget::requestShowLink, this, &HelpWindow::ShowPage);

    // Connected before the build is started, so its end is not missed. A page may already be
    // showing by then, and only now can SyncContents find it in the tree.
    connect(engine_->contentModel(), &QHelpContentModel::contentsCreated, contents, [this, contents] {
        contents->expandToDepth(0);
        SyncContents();
    });
    if (valid_) {
        engine_->contentModel()->createContents(QString());
        engine_->indexModel()->createIndex(QString());
    }
}

HelpWindow::~HelpWindow()
{
    // The engine builds its contents and index on threads of its own, and the index thread reads the engine's
    // collection file name as it starts: on a busy machine that can be after the engine has let go of it, and
    // the thread then copies a freed string. The engine waits for both threads as it is destroyed anyway;
    // waiting here, before it is, keeps that read safe.
    const QHelpContentModel *contents = engine_->contentModel();
    const QHelpIndexModel *index = engine_->indexModel();
    while (contents->isCreatingContents() || index->isCreatingIndex())
        QThread::msleep(1);
}

// Accepts backslashes and leading slashes: "\pages\alarms.html" ends in "/doc/pages/alarms.html".
// The "doc" part has to equal the virtual folder the help file was built with.
QUrl HelpWindow::UrlOf(const QString &path) const
{
    QString p = QString(path).replace('\\', '/');
    while (p.startsWith('/'))
        p.remove(0, 1);
    return QUrl("qthelp://" + namespace_ + "/doc/" + p);
}

QUrl HelpWindow::TopicUrl(int number) const
{
    // Topic numbers exist in the help file as identifiers: 35 is looked up as "topic.35". If
    // several pages carry it, the first is used.
    const QList<QHelpLink> links = engine_->documentsForIdentifier("topic." + QString::number(number));
    return links.isEmpty() ? QUrl() : links.constFirst().url;
}

QUrl HelpWindow::KeywordUrl(const QString &keywords) const
{
    // Keywords are tried from left to right and the first with a page wins. In "alarms; ;charts"
    // the blank middle part is skipped, and "charts" counts only if "alarms" has no page.
    for (const QString &k : keywords.split(';', Qt::SkipEmptyParts)) {
        const QString keyword = k.trimmed();
        if (keyword.isEmpty())
            continue;
        QList<QHelpLink> links = engine_->documentsForKeyword(keyword);
        if (links.isEmpty()) {
            // The index matches without regard to case, as the reader expects; it is built in the
            // background, so a lookup right after opening waits for it.
            QHelpIndexModel *model = engine_->indexModel();
            if (model->isCreatingIndex() || model->rowCount() == 0) {
                // Events must run here for the model's signal to arrive, and the timer ends the
                // wait after five seconds. The state is tested again once the signal is connected,
                // because a build finished by then would send no further signal. User input is
                // held back, but other events are handled, so slots can run during a lookup.
                QEventLoop wait;
                QTimer::singleShot(5000, &wait, &QEventLoop::quit);
                connect(model, &QHelpIndexModel::indexCreated, &wait, &QEventLoop::quit);
                if (model->isCreatingIndex() || model->rowCount() == 0)
                    wait.exec(QEventLoop::ExcludeUserInputEvents);
            }
            const QStringList all = engine_->indexModel()->stringList();
            for (const QString &entry : all)
                if (entry.compare(keyword, Qt::CaseInsensitive) == 0) {
                    // The entry's own spelling is passed back to the engine, since the first
                    // lookup with the caller's spelling found nothing.
                    links = engine_->documentsForKeyword(entry);
                    break;
                }
        }
        if (!links.isEmpty())
            return links.constFirst().url;
    }
    return QUrl();
}

QUrl HelpWindow::HomeUrl() const
{
    return UrlOf("index.html");
}

// Scans line by line and gathers what stands between the wanted ".topic" mark and the next one.
// For id 5, the lines ".topic 5", "Pump off", "Check the fuse", ".topic 6" give "Pump off" and
// "Check the fuse", joined by a line break. Blank lines inside the text stay; those at its ends
// are trimmed.
QString HelpWindow::PopupText(const QString &file, int id) const
{
    const QString text = QString::fromUtf8(engine_->fileData(UrlOf(file)));
    static const QRegularExpression topic(QStringLiteral("^\\.topic\\s+(\\S+)\\s*$"));
    QString found;
    bool in = false;
    for (const QString &line : text.split('\n')) {
        const QString l = QString(line).remove('\r');
        const auto m = topic.match(l);
        if (m.hasMatch()) {
            if (in)
                break;
            in = m.captured(1).toInt() == id;
            continue;
        }
        if (in)
            found += (found.isEmpty() ? QString() : QStringLiteral("\n")) + l;
    }
    return found.trimmed();
}

void HelpWindow::ShowPage(const QUrl &url)
{
    // An empty address, as the lookups return when they find nothing, leaves the current page
    // standing.
    if (url.isValid() && !url.isEmpty()) {
        browser_->setSource(url);
        SyncContents();
    }
}

void HelpWindow::SyncContents()
{
    QHelpContentWidget *contents = engine_->contentWidget();
    const QUrl url = browser_->source();
    QModelIndex at = contents->indexOf(url);
    // A page that the tree does not list leaves the selection where it was.
    if (!at.isValid())
        return;
    // A group opens on its first page: mark the page itself, not the group.
    QHelpContentModel *model = engine_->contentModel();
    // indexOf can stop at the group when group and first page share one address, so the direct
    // children are searched for the same address.
    for (int row = 0; row < model->rowCount(at); ++row) {
        const QModelIndex child = model->index(row, 0, at);
        if (model->contentItemAt(child) && model->contentItemAt(child)->url() == url) {
            contents->expand(at);
            at = child;
            break;
        }
    }
    // Only marks the entry. Pages are opened by linkActivated, which follows from activating an
    // entry, so this does not lead back into ShowPage.
    contents->setCurrentIndex(at);
}

void HelpWindow::ShowMissingTopic(int number)
{
    browser_->setHtml(tr("<h2>Page not found</h2><p>Help topic %1 is not in this help file.</p>").arg(number));
}

void HelpWindow::ShowTab(Tab tab)
{
    // Moving to Search starts the indexing through the currentChanged connection made in the
    // constructor, not from here.
    tabs_->setCurrentIndex(tab);
    if (tab == Index)
        indexFilter_->setFocus();
}

void HelpWindow::EnsureSearchIndex()
{
    // Indexed once per window: the engine itself only re-reads documentation files that changed.
    if (indexing_ || !valid_)
        return;
    // Set before the work is started and not reset in this code, so returning to the tab does not
    // index again.
    indexing_ = true;
    engine_->searchEngine()->reindexDocumentation();
}

} // namespace zvaddon

// HelpLibrary.cpp finds this function by its plain name, which C linkage keeps, so a new name must
// be changed there too. The window has no parent and frees itself when closed; one that is never
// closed has to be deleted by its holder.
extern "C" Q_DECL_EXPORT zvaddon::HelpView *zvNewHelpWindow(const QString &collection)
{
    return new zvaddon::HelpWindow(collection);
}

extern "C" Q_DECL_EXPORT QString zvHelpEngineLibrary()
{
    // The meta-object belongs to Qt Help, so its address leads to that library's file and not to
    // this one.
    return zv::FileOfCode(&QHelpEngineCore::staticMetaObject);
}
