/*
 * Edits a link as a kind and two texts, one line for each kind. The start values sit in public
 * members: OnInitDialog copies them into the controls, and OnOK copies the texts back. The kind
 * takes another path, as a click on a radio button writes m_kind at once and then disables the
 * other kind's controls. After a cancel m_kind may therefore differ from its start value.
 */
#include "tables/CDlgAddLink.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/DialogIconSet.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

CDlgAddLink::CDlgAddLink(QWidget* parent)
    : CKvDialog(IDD_ADD_HYPERLINK, parent), urlRadio_(new QRadioButton(tr("&URL"), this)),
      fileRadio_(new QRadioButton(tr("&File"), this)), urlEdit_(new QLineEdit(this)), fileEdit_(new QLineEdit(this)),
      browse_(new QPushButton(this))
{
    setWindowTitle(tr("Add Hyperlink"));
    kv::framework::setControlId(urlRadio_, 1142);
    kv::framework::setControlId(fileRadio_, 1071);
    kv::framework::setControlId(urlEdit_, 1013);
    kv::framework::setControlId(fileEdit_, 1015);
    kv::framework::setControlId(browse_, 1074);
    browse_->setIcon(LoadIconFromIconSet(kBrowseIcon));
    // Keeps the button recognisable when the icon set gives no picture.
    if (browse_->icon().isNull()) browse_->setText(QStringLiteral("..."));
    browse_->setToolTip(tr("Browse"));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    kv::framework::setControlId(box->button(QDialogButtonBox::Ok), 1);
    kv::framework::setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgAddLink::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgAddLink::reject);
    // clicked is sent for the user's clicks but not for setChecked, so OnInitDialog can check a
    // button without running these slots.
    connect(urlRadio_, &QRadioButton::clicked, this, &CDlgAddLink::OnUrlKind);
    connect(fileRadio_, &QRadioButton::clicked, this, &CDlgAddLink::OnFileKind);
    connect(browse_, &QPushButton::clicked, this, &CDlgAddLink::OnBrowse);
    auto* lay = new QGridLayout(this);
    lay->addWidget(urlRadio_, 0, 0);
    lay->addWidget(urlEdit_, 0, 1, 1, 2);
    lay->addWidget(fileRadio_, 1, 0);
    lay->addWidget(fileEdit_, 1, 1);
    lay->addWidget(browse_, 1, 2);
    lay->addWidget(box, 2, 0, 1, 3);
    lay->setColumnMinimumWidth(1, 280);
}

bool CDlgAddLink::OnInitDialog()
{
    urlEdit_->setText(m_url);
    fileEdit_->setText(m_file);
    (m_kind == kFile ? fileRadio_ : urlRadio_)->setChecked(true);
    // Checking the radio button above ran no slot, so the lines are enabled or disabled here.
    enableForKind();
    return CKvDialog::OnInitDialog();
}

// A disabled line keeps its text, so switching between the kinds loses nothing that was typed.
void CDlgAddLink::enableForKind()
{
    urlEdit_->setEnabled(m_kind == kUrl);
    fileEdit_->setEnabled(m_kind == kFile);
    browse_->setEnabled(m_kind == kFile);
}

void CDlgAddLink::OnUrlKind()
{
    m_kind = kUrl;
    enableForKind();
}

void CDlgAddLink::OnFileKind()
{
    m_kind = kFile;
    enableForKind();
}

void CDlgAddLink::OnBrowse()
{
    kv::framework::FileDialogRequest request;
    request.open = true;
    request.filter = QStringLiteral("All Files (*.*)|*.*||");
    request.fileName = fileEdit_->text();
    const kv::framework::FileDialogResult chosen = kv::framework::UiSeam::fileDialog(request, this);
    // Only the first file is used; a cancelled dialog or an empty list leaves the path as it was.
    if (chosen.accepted && !chosen.files.isEmpty()) fileEdit_->setText(chosen.files.first());
}

bool CDlgAddLink::OnOK()
{
    // Both texts are stored whatever the kind, so m_kind must be read to know which one counts.
    m_url = urlEdit_->text();
    m_file = fileEdit_->text();
    return true;
}
