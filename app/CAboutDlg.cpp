/*
 * Shows the program's version, an optional web link and the notices of the libraries in use. The
 * constructor creates and lays out the widgets, and OnInitDialog then completes the version label
 * and the link. The web address is one string shared by all About boxes, so it has to be set
 * before the dialog is initialised for the link to appear.
 */
#include "app/CAboutDlg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QtGlobal>
#include <gdal.h>
#include <geos_c.h>
#include <proj.h>

#include "app/ProductVersion.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"

namespace {

// The version numbers come from the libraries at run time, not from their headers. GEOS appends
// its C interface version after a dash, so only the part before the first dash is kept.
QString libraryNotices()
{
    return QStringLiteral(
               "Copyright \u00a9 the Kestrava developers.\n\n"
               "Built on Qt %1 (LGPL 3), GDAL %2 (MIT), GEOS %3 (LGPL 2.1), PROJ %4 (MIT), "
               "pugixml (MIT), libgsf (LGPL 2.1) and Python (PSF licence).")
        .arg(QString::fromLatin1(qVersion()), QString::fromLatin1(GDALVersionInfo("RELEASE_NAME")),
             QString::fromLatin1(GEOSversion()).section(QLatin1Char('-'), 0, 0), QString::fromLatin1(proj_info().version));
}

}  // namespace

// Returned by reference so that the program can assign the address; it starts empty.
QString& CAboutDlg::makerWebAddress()
{
    static QString address;
    return address;
}

CAboutDlg::CAboutDlg(QWidget* parent)
    : CKvDialog(kv::ids::IDD_ABOUTBOX, parent), version_(new QLabel(QStringLiteral("Kestrava Desktop Version "), this)),
      link_(new QPushButton(this))
{
    // The desktop adds the product name to the caption.
    setWindowTitle(QStringLiteral("About"));
    kv::framework::setControlId(version_, 4501);
    kv::framework::setControlId(link_, 1097);
    link_->setFlat(true);
    link_->setCursor(Qt::PointingHandCursor);
    link_->setToolTip(QStringLiteral("Visit Morvanta site"));
    // The address is read at the click, not captured when the dialog is built.
    connect(link_, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(makerWebAddress())); });

    auto* icon = new QLabel(this);
    const QIcon appIcon = QApplication::windowIcon();
    if (!appIcon.isNull()) icon->setPixmap(appIcon.pixmap(32, 32));
    auto* notices = new QLabel(libraryNotices(), this);
    notices->setWordWrap(true);
    notices->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    kv::framework::setControlId(box->button(QDialogButtonBox::Ok), 1);
    connect(box, &QDialogButtonBox::accepted, this, &CAboutDlg::accept);

    auto* lay = new QGridLayout(this);
    // The icon stands at the top left, as the dialog's own picture.
    lay->setContentsMargins(15, 15, 15, 15);
    // The icon spans the three rows of version, link and notices, which leaves row 3 to the button
    // box across both columns.
    lay->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    lay->addWidget(version_, 0, 1);
    lay->addWidget(link_, 1, 1, Qt::AlignLeft);
    lay->addWidget(notices, 2, 1);
    lay->addWidget(box, 3, 0, 1, 2);
    notices->setMinimumWidth(360);
}

bool CAboutDlg::OnInitDialog()
{
    // The translation gives the label its text first; the version follows it.
    CKvDialog::OnInitDialog();
    // The version is appended to the label's present text, which is why the constructor's text
    // ends in a space. A second run on the same dialog would append it again.
    version_->setText(version_->text() + GetProductVersion(false));
    link_->setText(makerWebAddress());
    link_->setVisible(!makerWebAddress().isEmpty());
    return true;
}
