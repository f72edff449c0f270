/*
 * Edits one feature's links in a list widget and touches the layer only at the end. Links from the
 * hyperlink field fill the first rows and the feature's own links follow, so a row number alone
 * tells the two apart; every insertion and removal has to keep that order. New, Remove and Remove
 * All change the list and set modified_. WriteBack, reached from done and from the destructor,
 * then replaces the stored links with the remaining own rows.
 */
#include "windows/CDlgViewLink.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/CKestrava3View.h"
#include "platform/com/ComError.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "tables/CDlgAddLink.h"
#include "tables/HyperlinkText.h"
#include "windows/HyperlinkOpening.h"

namespace {
constexpr int kViewLinkTemplate = 9700;
}

CDlgViewLink::CDlgViewLink(IUnknown* layer, int32_t fid, CKestrava3View* view, QStringList fieldLinks)
    : CKvDialog(kViewLinkTemplate, view), layer_(layer), fid_(fid), view_(view), fieldLinks_(std::move(fieldLinks))
{
    setWindowTitle(tr("Hyperlinks"));
    list_ = new QListWidget(this);
    new_ = new QPushButton(tr("New..."), this);
    remove_ = new QPushButton(tr("Remove"), this);
    removeAll_ = new QPushButton(tr("Remove All"), this);
    linkTo_ = new QPushButton(tr("Link to"), this);
    auto* close = new QPushButton(tr("Close"), this);
    // Enter closes the dialog unless another push button has the focus.
    close->setDefault(true);
    kv::framework::setControlId(list_, 1011);
    kv::framework::setControlId(new_, 1375);
    kv::framework::setControlId(remove_, 1376);
    kv::framework::setControlId(removeAll_, 1004);
    kv::framework::setControlId(linkTo_, 1075);
    kv::framework::setControlId(close, 1);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {new_, remove_, removeAll_, linkTo_}) buttons->addWidget(b);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(list_, 1);
    top->addLayout(buttons);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(line);
    all->addLayout(bottom);
    resize(440, 260);

    connect(new_, &QPushButton::clicked, this, &CDlgViewLink::OnNew);
    connect(remove_, &QPushButton::clicked, this, &CDlgViewLink::OnRemove);
    connect(removeAll_, &QPushButton::clicked, this, &CDlgViewLink::OnRemoveAll);
    connect(linkTo_, &QPushButton::clicked, this, &CDlgViewLink::OnLinkTo);
    connect(list_, &QListWidget::itemDoubleClicked, this, &CDlgViewLink::OnLinkTo);
    connect(list_, &QListWidget::itemSelectionChanged, this, &CDlgViewLink::UpdateButtons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// Covers a dialog destroyed without passing through done. The list is still alive here, since
// child widgets are deleted later, by the base class destructor.
CDlgViewLink::~CDlgViewLink() { WriteBack(); }

bool CDlgViewLink::OnInitDialog()
{
    if (!CKvDialog::OnInitDialog()) return false;
    auto links = layer_.query<ILayerHyperlinks>();
    if (!links) throw kv::com::ComError(E_POINTER, ILayerHyperlinks::iid, "The layer keeps no hyperlinks.");
    // Field links must go in first because isFieldLink compares the row with their number. With
    // two field links and three own ones, rows 0 and 1 are fixed and rows 2 to 4 can be removed.
    for (const QString& link : fieldLinks_) {
        auto* item = new QListWidgetItem(link, list_);
        item->setToolTip(tr("From the layer's hyperlink field"));
    }
    const int32_t count = links->count(fid_);
    for (int32_t i = 0; i < count; ++i) list_->addItem(QString::fromStdString(links->link(fid_, i)));
    UpdateButtons();
    return true;
}

void CDlgViewLink::UpdateButtons()
{
    const int row = list_->currentRow();
    // A list can keep a current row while nothing is selected, so both are checked before Remove
    // and Link to are enabled.
    const bool selected = row >= 0 && list_->currentItem() && list_->currentItem()->isSelected();
    remove_->setEnabled(selected && !isFieldLink(row));
    linkTo_->setEnabled(selected);
    removeAll_->setEnabled(list_->count() > fieldLinks_.size());
}

void CDlgViewLink::OnNew()
{
    CDlgAddLink add(this);
    if (add.DoModal() != kv::framework::IDOK) return;
    const QString text = kv::tables::HyperlinkText(add.m_kind, add.m_url, add.m_file);
    if (text.isEmpty()) return;
    // Appending keeps the new link behind the field links, where it counts as the feature's own.
    list_->addItem(text);
    modified_ = true;
    UpdateButtons();
}

void CDlgViewLink::OnRemove()
{
    const int row = list_->currentRow();
    if (row < 0 || isFieldLink(row)) return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete list_->takeItem(row);
    modified_ = true;
    UpdateButtons();
}

// Takes rows off the end until just the field links remain; with two of them in a list of five,
// rows 4, 3 and 2 go.
void CDlgViewLink::OnRemoveAll()
{
    while (list_->count() > fieldLinks_.size()) delete list_->takeItem(list_->count() - 1);
    modified_ = true;
    UpdateButtons();
}

void CDlgViewLink::OnLinkTo()
{
    QListWidgetItem* item = list_->currentItem();
    if (!item) return;
    kv::windows::OpenHyperlink(item->text(), this, kv::windows::LinkBaseFolder(view_));
}

void CDlgViewLink::done(int result)
{
    // Written before the base class ends the dialog, so the layer is up to date when the caller
    // regains control.
    WriteBack();
    CKvDialog::done(result);
}

void CDlgViewLink::WriteBack()
{
    if (!modified_ || written_) return;
    // Set before the work, so the destructor that runs after done does not write a second time.
    written_ = true;
    auto links = layer_.query<ILayerHyperlinks>();
    if (!links) return;
    // The old links are cleared before the list is added; the other order would drop the new ones
    // too. Adding starts behind the field links, which keeps them out of the layer's stored links.
    links->removeFeature(fid_);
    for (int row = fieldLinks_.size(); row < list_->count(); ++row) links->add(fid_, list_->item(row)->text().toStdString());
    if (view_) view_->SetDocumentModified();
}
