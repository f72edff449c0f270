/*
 * Shows the help pages in a text browser beside three tabs: the topic tree, the filtered keyword
 * index and the text search. The constructor loads the contents first, then builds the widgets and
 * fills the tree and index from them. Each entry that stands for a topic carries its page name,
 * and clicking or activating it passes that name to showPage(), which checks the file before the
 * browser loads it. If loading failed, the reason takes the place of the first page.
 */
#include "app/HelpWindow.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>

namespace {
// Item data role of the page name: buildContents(), filterIndex() and search() write it, the click
// handlers read it.
constexpr int kPageRole = Qt::UserRole;

// The words of a page as a reader sees them, without its markup.
QString pageText(const QString& path)
{
    // Reads at most 1 << 20 = 1,048,576 bytes, so text beyond that is not found by a search. A
    // file that cannot be opened gives empty text, which leaves only the topic's title to match.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(f.read(1 << 20)));
    return doc.toPlainText();
}
}  // namespace

HelpWindow::HelpWindow(const QString& helpFolder, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(tr("Kestrava Help"));
    resize(900, 620);
    // Must come before buildContents() and filterIndex(), which read contents_. loadError_ stays
    // empty on success, and the end of the constructor relies on that.
    contents_.load(helpFolder, &loadError_);

    browser_ = new QTextBrowser(this);
    // Lets the browser find pages that are named without their folder, as showPage() passes them.
    browser_->setSearchPaths({helpFolder});
    browser_->setOpenExternalLinks(true);

    auto* bar = new QToolBar(this);
    QAction* back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), tr("Back"), browser_,
                                   &QTextBrowser::backward);
    QAction* forward = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), tr("Forward"), browser_,
                                      &QTextBrowser::forward);
    bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), tr("Contents"), this, &HelpWindow::showContents);
    // There is no history yet; from here on the browser's signals switch the two buttons.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);

    tabs_ = new QTabWidget(this);
    tree_ = new QTreeWidget(tabs_);
    tree_->setHeaderHidden(true);
    tabs_->addTab(tree_, tr("Contents"));

    auto* indexPage = new QWidget(tabs_);
    auto* indexLayout = new QVBoxLayout(indexPage);
    indexFilter_ = new QLineEdit(indexPage);
    indexFilter_->setPlaceholderText(tr("Type the keyword to find"));
    indexList_ = new QListWidget(indexPage);
    indexLayout->addWidget(indexFilter_);
    indexLayout->addWidget(indexList_);
    tabs_->addTab(indexPage, tr("Index"));

    auto* searchPage = new QWidget(tabs_);
    auto* searchLayout = new QVBoxLayout(searchPage);
    auto* searchRow = new QHBoxLayout;
    searchText_ = new QLineEdit(searchPage);
    searchText_->setPlaceholderText(tr("Words to search for"));
    auto* listTopics = new QPushButton(tr("List Topics"), searchPage);
    searchRow->addWidget(searchText_);
    searchRow->addWidget(listTopics);
    results_ = new QListWidget(searchPage);
    searchLayout->addLayout(searchRow);
    searchLayout->addWidget(results_);
    tabs_->addTab(searchPage, tr("Search"));

    auto* split = new QSplitter(this);
    split->addWidget(tabs_);
    split->addWidget(browser_);
    // Index 1 is the browser, added second, so the page area takes the extra width when the window
    // grows.
    split->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(split);

    buildContents();
    // An empty filter lists the whole index before anything is typed.
    filterIndex({});
    auto openItem = [this](QListWidgetItem* item) { showPage(item->data(kPageRole).toString()); };
    // Clicks and keyboard activation are separate signals, so both are connected, here and for the
    // lists below.
    connect(tree_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { showPage(item->data(0, kPageRole).toString()); });
    connect(tree_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { showPage(item->data(0, kPageRole).toString()); });
    connect(indexFilter_, &QLineEdit::textChanged, this, &HelpWindow::filterIndex);
    // Enter opens the first entry left by the filter, and does nothing when the list is empty.
    connect(indexFilter_, &QLineEdit::returnPressed, this, [this] {
        if (indexList_->count()) showPage(indexList_->item(0)->data(kPageRole).toString());
    });
    connect(indexList_, &QListWidget::itemActivated, this, openItem);
    connect(indexList_, &QListWidget::itemClicked, this, openItem);
    connect(listTopics, &QPushButton::clicked, this, [this] { search(searchText_->text()); });
    connect(searchText_, &QLineEdit::returnPressed, this, [this] { search(searchText_->text()); });
    connect(results_, &QListWidget::itemActivated, this, openItem);
    connect(results_, &QListWidget::itemClicked, this, openItem);

    if (!loadError_.isEmpty()) browser_->setPlainText(loadError_);
    else showContents();
}

void HelpWindow::buildContents()
{
    // A std::function, because the lambda has to call itself by name for the children. A null
    // parent puts the item at the top level of the tree.
    std::function<void(const std::vector<HelpTopic>&, QTreeWidgetItem*)> add = [&](const std::vector<HelpTopic>& list,
                                                                                   QTreeWidgetItem* parent) {
        for (const HelpTopic& t : list) {
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
            item->setText(0, t.title);
            item->setData(0, kPageRole, t.page);
            add(t.children, item);
        }
    };
    add(contents_.topics(), nullptr);
    tree_->expandAll();
}

void HelpWindow::filterIndex(const QString& text)
{
    indexList_->clear();
    // The index is built anew on each change of the text. Only the start of a keyword counts,
    // whatever its case: "pri" finds "Printing" but not "Blueprint".
    for (const auto& [keyword, topic] : contents_.index()) {
        if (!keyword.startsWith(text.trimmed(), Qt::CaseInsensitive)) continue;
        auto* item = new QListWidgetItem(keyword + QStringLiteral(" - ") + topic->title, indexList_);
        item->setData(kPageRole, topic->page);
    }
}

void HelpWindow::search(const QString& text)
{
    results_->clear();
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Blank text leaves the list empty, without the message that nothing was found.
    if (words.isEmpty()) return;
    for (const HelpTopic* t : contents_.allTopics()) {
        // The title is searched along with the page; the line break keeps its last word from
        // joining the first word of the text.
        const QString body = t->title + QLatin1Char('\n') + pageText(contents_.folder() + t->page);
        bool all = true;
        // Words may stand anywhere, in any order and inside longer words: "map print" matches a
        // page with "Printing a bitmap".
        for (const QString& w : words) all = all && body.contains(w, Qt::CaseInsensitive);
        if (!all) continue;
        auto* item = new QListWidgetItem(t->title, results_);
        item->setData(kPageRole, t->page);
    }
    // This entry carries no page name, so clicking it reaches showPage() with an empty string and
    // changes nothing.
    if (results_->count() == 0) new QListWidgetItem(tr("No topic holds these words."), results_);
}

void HelpWindow::showPage(const QString& page)
{
    if (page.isEmpty()) return;
    // The anchor is no part of the file name: for "adding-data.htm#steps" the check looks for
    // "adding-data.htm", while the browser below gets the whole string.
    const QString file = page.section(QLatin1Char('#'), 0, 0);
    if (!QFile::exists(contents_.folder() + file)) {
        browser_->setPlainText(tr("The help page \"%1\" is missing.").arg(contents_.folder() + file));
        return;
    }
    browser_->setSource(QUrl(page));
}

void HelpWindow::showContents()
{
    // After a failed load there are no topics, so the Contents button leaves the error text in
    // place.
    if (!contents_.topics().empty()) showPage(contents_.topics().front().page);
}
