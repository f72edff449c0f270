/*
 * Loads the layout template files of two folders into one set of entries per tab, shows the
 * thumbnails of the current tab and keeps the path picked with OK. OnInitDialog reads the files
 * and ends in setTab, which rebuilds the list through FillTemplateList. A list row doubles as the
 * index into templates_[tab_], so whatever changes those entries must refill the list before a
 * selection is used again. OnOK and OnDelete both check the selected row against the entries
 * before they use it.
 */
#include "layout/CTemplateDlg.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "common/strings/LocalizedStrings.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNodes.h"
#include "layout/LayoutTemplateFiles.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

// The side of a list cell, in pixels.
constexpr int kCell = 150;

}  // namespace

CTemplateDlg::CTemplateDlg(QWidget* parent)
    : CKvDialog(IDD_LAYOUT_TEMPLATE, parent), tabs_(new QTabBar(this)), list_(new QListWidget(this)),
      delete_(new QPushButton(QStringLiteral("Delete"), this))
{
    setWindowTitle(QStringLiteral("Layout Template"));
    auto* prompt = new QLabel(QStringLiteral("Choose the template you like:"), this);
    kv::framework::setControlId(prompt, IDC_LAYOUT_TEMPLATE_PROMPT);
    kv::framework::setControlId(tabs_, IDC_LAYOUT_TEMPLATE_TABS);
    kv::framework::setControlId(list_, IDC_LAYOUT_TEMPLATE_LIST);
    kv::framework::setControlId(delete_, IDC_LAYOUT_TEMPLATE_DELETE);
    list_->setViewMode(QListView::IconMode);
    list_->setFlow(QListView::LeftToRight);
    list_->setWrapping(true);
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    list_->setGridSize(QSize(kCell, kCell));
    list_->setIconSize(QSize(kCell - 10, kCell - 10));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMinimumSize(3 * kCell + 24, kCell + 24);
    delete_->setEnabled(false);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    kv::framework::setControlId(box->button(QDialogButtonBox::Ok), 1);
    kv::framework::setControlId(box->button(QDialogButtonBox::Cancel), 2);
    // ActionRole keeps a click on Delete from accepting or rejecting the dialog.
    box->addButton(delete_, QDialogButtonBox::ActionRole);
    connect(box, &QDialogButtonBox::accepted, this, &CTemplateDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CTemplateDlg::reject);
    connect(delete_, &QPushButton::clicked, this, &CTemplateDlg::OnDelete);
    connect(tabs_, &QTabBar::currentChanged, this, &CTemplateDlg::setTab);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
        if (selectedTemplate() >= 0) accept();
    });
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(prompt);
    lay->addWidget(tabs_);
    lay->addWidget(list_, 1);
    lay->addWidget(box);
}

// The document must hold a Thumbnail element to count as a template, but a picture that comes out
// null does not fail the call. Pass null for thumbnail to test the file alone.
bool CTemplateDlg::ReadTemplateFile(const QString& path, QImage* thumbnail)
{
    XmlDocumentPtr xml = CreateXmlDocument();
    if (!LoadXmlFile(xml, path.toStdString())) return false;
    XmlNode doc = kv::layout::TemplateDocElement(xml);
    if (!doc || !doc.child("Thumbnail")) return false;
    if (thumbnail) *thumbnail = kv::layout::TemplateThumbnail(doc);
    return true;
}

void CTemplateDlg::AddTemplateFile(const QString& path, int tab)
{
    QImage thumbnail;
    if (ReadTemplateFile(path, &thumbnail)) templates_[tab].push_back({path, thumbnail});
}

bool CTemplateDlg::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    // The first addTab makes that tab current and emits currentChanged, which would run setTab
    // before templates_ is filled.
    tabs_->blockSignals(true);
    tabs_->addTab(LoadLocalizedString(IDS_STANDARD));
    tabs_->addTab(LoadLocalizedString(IDS_USER_DEFINED));
    tabs_->blockSignals(false);
    // A folder's index here is also its tab's index; a folder that does not exist yields no names
    // and leaves its tab empty.
    const QString folders[2] = {kv::layout::StandardLayoutTemplateFolder(), kv::layout::UserLayoutTemplateFolder()};
    for (int t = 0; t < 2; ++t)
        for (const QString& name : QDir(folders[t]).entryList({QStringLiteral("*.lyt")}, QDir::Files, QDir::Name))
            AddTemplateFile(QDir(folders[t]).filePath(name), t);
    setTab(0);
    return true;
}

void CTemplateDlg::setTab(int tab)
{
    // Any value but 1 falls back to the standard tab, which keeps tab_ a valid index into
    // templates_.
    tab_ = tab == 1 ? 1 : 0;
    // A call from code has to move the tab bar too, and blocking its signals keeps setTab from
    // being entered a second time. After a user's click the index already matches.
    if (tabs_->currentIndex() != tab_) {
        tabs_->blockSignals(true);
        tabs_->setCurrentIndex(tab_);
        tabs_->blockSignals(false);
    }
    delete_->setEnabled(tab_ == 1);
    FillTemplateList();
}

void CTemplateDlg::FillTemplateList()
{
    list_->clear();
    for (const Entry& e : templates_[tab_]) {
        // The thumbnail unscaled, centred in its cell.
        QPixmap cell(kCell - 10, kCell - 10);
        cell.fill(Qt::transparent);
        if (!e.thumbnail.isNull()) {
            QPainter p(&cell);
            // A picture 100 pixels wide starts at (140 - 100) / 2 = 20; one of 200 pixels starts
            // at -30 and loses 30 pixels on either side.
            p.drawImage((cell.width() - e.thumbnail.width()) / 2, (cell.height() - e.thumbnail.height()) / 2, e.thumbnail);
        }
        // Passing list_ appends the item and makes the list its owner. An entry without a picture
        // still gets an item, so rows and entries stay in step.
        auto* item = new QListWidgetItem(QIcon(cell), QString(), list_);
        item->setToolTip(QFileInfo(e.path).completeBaseName());
        item->setSizeHint(QSize(kCell, kCell));
    }
    if (list_->count() > 0) list_->setCurrentRow(0);
}

QStringList CTemplateDlg::templatePaths(int tab) const
{
    QStringList out;
    for (const Entry& e : templates_[tab == 1 ? 1 : 0]) out << e.path;
    return out;
}

void CTemplateDlg::selectTemplate(int index)
{
    // selectedTemplate reads the selection and not the current row, so a negative index clears the
    // selection explicitly.
    if (index < 0) list_->clearSelection();
    list_->setCurrentRow(index);
}

int CTemplateDlg::selectedTemplate() const
{
    const auto selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->row(selected.front());
}

bool CTemplateDlg::OnOK()
{
    const int i = selectedTemplate();
    if (i < 0 || i >= int(templates_[tab_].size())) {
        UiSeam::messageBox(LoadLocalizedString(IDS_PLEASE_CHOOSE_A_TEMPLATE), {},
                           kv::framework::MB_OK | kv::framework::MB_ICONWARNING);
        return false;
    }
    chosenPath_ = templates_[tab_][size_t(i)].path;
    return true;
}

void CTemplateDlg::OnDelete()
{
    // Only the user's templates can go.
    const int i = selectedTemplate();
    if (tab_ != 1 || i < 0 || i >= int(templates_[1].size())) return;
    if (UiSeam::messageBox(LoadLocalizedStringWithDefault(IDS_CONFIRM_DELETE_TEMPLATE,
                                                          QStringLiteral("Are you sure to delete this template?")),
                           {}, kv::framework::MB_YESNO | kv::framework::MB_ICONQUESTION) != kv::framework::IDYES)
        return;
    const QString path = templates_[1][size_t(i)].path;
    // A file that is already gone counts as deleted and its entry still goes; when the removal
    // fails, the entry stays because the file does.
    if (QFile::exists(path) && !QFile::remove(path)) {
        UiSeam::messageBox(QStringLiteral("The template \"%1\" could not be deleted.").arg(QFileInfo(path).fileName()), {},
                           kv::framework::MB_OK | kv::framework::MB_ICONERROR);
        return;
    }
    templates_[1].erase(templates_[1].begin() + i);
    FillTemplateList();
}
