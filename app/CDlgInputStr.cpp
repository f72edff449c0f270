/*
 * Asks for one line of text and hands it back through public fields. The caller sets title, value,
 * label and, if wanted, a position before running the dialog, because OnInitDialog() copies them
 * into the controls; OnOK() copies the texts back, and the caller reads m_value once the dialog
 * has returned IDOK.
 */
#include "app/CDlgInputStr.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "app/AppStrings.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

CDlgInputStr::CDlgInputStr(QWidget* parent)
    : CKvDialog(IDD_INPUT_NAME, parent), m_title(kv::app::LoadAppString(IDS_INPUT_NAME)), edit_(new QLineEdit(this)),
      label_(new QLabel(this))
{
    kv::framework::setControlId(edit_, 1005);
    kv::framework::setControlId(label_, 1489);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    kv::framework::setControlId(box->button(QDialogButtonBox::Ok), 1);
    kv::framework::setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgInputStr::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgInputStr::reject);
    auto* lay = new QGridLayout(this);
    lay->addWidget(edit_, 0, 0);
    lay->addWidget(label_, 0, 1);
    lay->addWidget(box, 1, 0, 1, 2);
}

// Flips the dialog to the other side of the point when it would cross the right or bottom edge. On
// a screen 1920 wide, a dialog of 300 wanted at 1800 would end at 2100, so it opens at 1500;
// wanted at 100 it stays there.
QPoint CDlgInputStr::PlaceAt(int x, int y, QSize dialog, QSize screen)
{
    if (x + dialog.width() > screen.width()) x -= dialog.width();
    if (y + dialog.height() > screen.height()) y -= dialog.height();
    return {x, y};
}

bool CDlgInputStr::OnInitDialog()
{
    edit_->setText(m_value);
    // The proposed text is selected, so typing a name replaces it.
    edit_->selectAll();
    edit_->setFocus();
    label_->setText(m_label);
    CKvDialog::OnInitDialog();
    setWindowTitle(m_title);
    // Both at -1 means no wanted position; setting one of them is enough to move the dialog.
    if (m_x != -1 || m_y != -1) {
        const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1024, 768);
        // The layout must settle the size first, since PlaceAt() decides by it.
        adjustSize();
        move(PlaceAt(m_x, m_y, frameGeometry().size(), screen));
    }
    return true;
}

bool CDlgInputStr::OnOK()
{
    m_value = edit_->text();
    m_label = label_->text();
    return true;
}
