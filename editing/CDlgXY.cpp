/*
 * Edits a pair of coordinates: OnInitDialog rounds the caller's values and shows them, and OnOK
 * reads them back into m_x and m_y.
 */
#include "editing/CDlgXY.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <charconv>

#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"
#include "tables/DialogNumbers.h"

namespace {

// What the dialog shows of a value: at most six decimals.
double roundedToSixDecimals(double value)
{
    // Rounds by writing decimal text and reading it back: 12.34567891 becomes "12.345679". A value
    // too long for the buffer, such as 1e60, comes back unrounded.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    if (written.ec != std::errc()) return value;
    double rounded = value;
    std::from_chars(text, written.ptr, rounded);
    return rounded;
}

QString shownNumber(double value)
{
    QLocale locale;
    // No group separators, so 1234567.5 appears without marks between the thousands, while the
    // decimal mark follows the user's locale.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(roundedToSixDecimals(value), 'g', 15);
}

}  // namespace

CDlgXY::CDlgXY(QWidget* parent) : CKvDialog(kv::ids::IDD_XY, parent), xEdit_(new QLineEdit(this)), yEdit_(new QLineEdit(this))
{
    kv::framework::setControlId(xEdit_, 1161);
    kv::framework::setControlId(yEdit_, 1162);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    box->button(QDialogButtonBox::Ok)->setDefault(true);
    kv::framework::setControlId(box->button(QDialogButtonBox::Ok), 1);
    kv::framework::setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgXY::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgXY::reject);
    auto* lay = new QGridLayout(this);
    lay->addWidget(xEdit_, 0, 0);
    lay->addWidget(yEdit_, 1, 0);
    lay->addWidget(box, 0, 1, 2, 1);
    lay->setColumnMinimumWidth(0, 140);
}

bool CDlgXY::OnInitDialog()
{
    const bool done = CKvDialog::OnInitDialog();
    setWindowTitle(m_caption);
    // The members are rounded too, so that they agree with the six decimals shown even before
    // anything is typed.
    m_x = roundedToSixDecimals(m_x);
    m_y = roundedToSixDecimals(m_y);
    xEdit_->setText(shownNumber(m_x));
    yEdit_->setText(shownNumber(m_y));
    return done;
}

bool CDlgXY::OnOK()
{
    // Both numbers are read into locals first, so a bad Y does not leave a new X beside the old Y.
    // The focus goes to the edit that failed.
    double x = m_x, y = m_y;
    if (!kv::tables::ReadNumberEdit(xEdit_, x)) {
        xEdit_->setFocus();
        return false;
    }
    if (!kv::tables::ReadNumberEdit(yEdit_, y)) {
        yEdit_->setFocus();
        return false;
    }
    m_x = x;
    m_y = y;
    return true;
}
