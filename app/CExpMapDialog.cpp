/*
 * Runs a save-file dialog with its own option panel and turns the controls into plain fields for
 * the caller. The constructor seeds the fields from three values kept at file level, builds and
 * connects the controls, then calls OnInitDialog to load the fields into them. While the dialog is
 * open, a change of file type refills and enables the controls, and a change of resolution
 * recomputes the pixel size. done() runs OnDestroy, which reads the controls into the fields and
 * the file-level values, so the choices are complete only after the dialog has closed.
 */
#include "app/CExpMapDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/strings/LocalizedStrings.h"
#include "platform/framework/FileFilter.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

namespace {

// Remembered while the program runs, not stored.
int g_resolution = 96;
int g_quality = 90;
bool g_grayscale = false;

// The highest resolution offered.
constexpr int kMaxResolution = 32000;

// To the nearest whole number, halves away from zero, held within an int.
int roundAway(double v)
{
    // NaN would pass through the clamp below, and converting it to int is undefined.
    if (std::isnan(v)) return 0;
    // 2.5 gives 3 and -2.5 gives -3; a plain floor(v + 0.5) would turn -2.5 into -2.
    const double r = v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
    // The clamp has to come before the cast, because converting a double outside the range of int
    // is undefined.
    return int(std::clamp(r, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

}  // namespace

// The order must match the Filter enum, since filterIndex() returns the position in this list plus
// one: JPEG stands fourth and kJpeg is 4.
QString CExpMapDialog::filterText()
{
    return QStringLiteral(
        "SVG Files (*.svg)|*.svg|EMF Files (*.emf)|*.emf|Bitmap Files (*.bmp;*.dib)|*.bmp;*.dib|"
        "JPEG Files (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG Files (*.png)|*.png|TIFF Files (*.tif)|*.tif|"
        "GIF Files (*.gif)|*.gif|PDF Files (*.pdf)|*.pdf||");
}

int CExpMapDialog::rememberedResolution() { return g_resolution; }
int CExpMapDialog::rememberedQuality() { return g_quality; }
bool CExpMapDialog::rememberedGrayscale() { return g_grayscale; }

// Must give the same values as the initialisers above. A dialog already open keeps its own copies
// and writes them back when it closes.
void CExpMapDialog::forgetRemembered()
{
    g_resolution = 96;
    g_quality = 90;
    g_grayscale = false;
}

CExpMapDialog::CExpMapDialog(const QString& fileName, QSizeF baseSize, bool allowWorldFile, QWidget* parent)
    : QFileDialog(parent), resolution(g_resolution), worldFileAllowed(allowWorldFile), quality(g_quality),
      grayscale(g_grayscale)
{
    // Our own dialog: the option panel goes below the file list.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setWindowTitle(LoadLocalizedString(kv::ids::IDS_EXPORT_MAP));
    // Keeps the Qt form of each filter in list order; filterIndex() later looks up the selected
    // filter's text here.
    for (const auto& e : kv::framework::parseFileFilter(filterText())) filters_ << kv::framework::toQtNameFilter(e);
    setNameFilters(filters_);
    // It opens where the user last chose a file, as the program's other file dialogs do.
    if (!QFileInfo(fileName).isAbsolute()) setDirectory(kv::framework::UiSeam::folderToOpen());
    selectFile(fileName.isEmpty() ? LoadLocalizedString(kv::ids::IDS_UNTITLED) : fileName);
    base_ = baseSize;

    auto* panel = new QGroupBox(QStringLiteral("Option"));
    panel->setObjectName(QStringLiteral("exportOptions"));
    auto* form = new QGridLayout(panel);
    resolution_ = new QSpinBox;
    resolution_->setObjectName(QStringLiteral("resolution"));
    // The minimum of 1 keeps the pixel size from being computed for a resolution of zero.
    resolution_->setRange(1, kMaxResolution);
    resolution_->setSuffix(QStringLiteral(" dpi"));
    width_ = new QLineEdit;
    width_->setObjectName(QStringLiteral("pixelWidth"));
    width_->setReadOnly(true);
    height_ = new QLineEdit;
    height_->setObjectName(QStringLiteral("pixelHeight"));
    height_->setReadOnly(true);
    worldFile_ = new QCheckBox(QStringLiteral("Output World &File"));
    colour_ = new QComboBox;
    colour_->setObjectName(QStringLiteral("colour"));
    colourLabel_ = new QLabel(QStringLiteral("&Color:"));
    colourLabel_->setBuddy(colour_);
    compression_ = new QComboBox;
    compression_->setObjectName(QStringLiteral("compression"));
    compressionLabel_ = new QLabel(QStringLiteral("Co&mpression:"));
    compressionLabel_->setBuddy(compression_);
    quality_ = new QSlider(Qt::Horizontal);
    quality_->setObjectName(QStringLiteral("quality"));
    quality_->setRange(25, 100);
    qualityLabel_ = new QLabel(QStringLiteral("JPEG &Quality:"));
    qualityLabel_->setBuddy(quality_);
    qualityNumber_ = new QLabel;
    // Room for four digits is reserved, so the label need not widen when the value goes from 99 to
    // 100.
    qualityNumber_->setMinimumWidth(qualityNumber_->fontMetrics().horizontalAdvance(QStringLiteral("1000")));
    grayscale_ = new QCheckBox(QStringLiteral("&Grayscale"));
    auto* resolutionLabel = new QLabel(QStringLiteral("&Resolution:"));
    resolutionLabel->setBuddy(resolution_);
    auto* widthLabel = new QLabel(QStringLiteral("&Width:"));
    widthLabel->setBuddy(width_);
    auto* heightLabel = new QLabel(QStringLiteral("&Height:"));
    heightLabel->setBuddy(height_);
    form->addWidget(resolutionLabel, 0, 0);
    form->addWidget(resolution_, 0, 1);
    form->addWidget(widthLabel, 1, 0);
    form->addWidget(width_, 1, 1);
    form->addWidget(heightLabel, 2, 0);
    form->addWidget(height_, 2, 1);
    form->addWidget(worldFile_, 3, 0, 1, 2);
    form->addWidget(colourLabel_, 0, 2);
    form->addWidget(colour_, 0, 3, 1, 2);
    form->addWidget(compressionLabel_, 1, 2);
    form->addWidget(compression_, 1, 3, 1, 2);
    form->addWidget(qualityLabel_, 2, 2);
    form->addWidget(quality_, 2, 3);
    form->addWidget(qualityNumber_, 2, 4);
    form->addWidget(grayscale_, 3, 2, 1, 3);
    // The dialog drawn by Qt is laid out as a grid, which is why the native one is switched off
    // above. The panel takes a new last row, and -1 stretches it to the right edge.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(panel, grid->rowCount(), 0, 1, -1);

    connect(this, &QFileDialog::filterSelected, this, [this] { OnTypeChange(); });
    connect(resolution_, &QSpinBox::valueChanged, this, [this] { OnUpdateResolution(); });
    connect(compression_, &QComboBox::currentIndexChanged, this, [this] { OnSelChangeCompression(); });
    connect(quality_, &QSlider::valueChanged, this, [this] { OnHScroll(); });
    // Comes last because it needs the filters, the controls and base_, and its OnTypeChange call
    // must find them ready.
    OnInitDialog();
}

// A filter that is not in the list gives -1 + 1 = 0, which matches no Filter value and ends in the
// default case of OnTypeChange.
int CExpMapDialog::filterIndex() const { return int(filters_.indexOf(selectedNameFilter())) + 1; }

// Qt emits filterSelected for the user's choice but not for selectNameFilter, so OnTypeChange is
// called directly. An index outside 1 to the filter count changes nothing.
void CExpMapDialog::selectFilterIndex(int index)
{
    if (index < 1 || index > filters_.size()) return;
    selectNameFilter(filters_[index - 1]);
    OnTypeChange();
}

void CExpMapDialog::OnInitDialog()
{
    // This can emit valueChanged while both factors below are still 0; OnUpdateResolution ignores
    // it because initialised_ is not yet set.
    resolution_->setValue(resolution);
    widthPerDpi_ = base_.width() / 96.0;
    heightPerDpi_ = base_.height() / 96.0;
    showSize();
    worldFile_->setChecked(worldFile);
    quality_->setValue(quality);
    qualityNumber_->setText(QString::number(quality));
    grayscale_->setChecked(grayscale);
    // lastFilterIndex_ starts at -1, which filterIndex() cannot return, so this first call does
    // set up the controls.
    OnTypeChange();
    initialised_ = true;
}

// Scales the unrounded base size and rounds once at the end. A base width of 960 gives 10 pixels
// per dpi, so 300 dpi shows 3000.
void CExpMapDialog::showSize()
{
    width = roundAway(widthPerDpi_ * resolution);
    height = roundAway(heightPerDpi_ * resolution);
    width_->setText(QString::number(width));
    height_->setText(QString::number(height));
}

void CExpMapDialog::OnTypeChange()
{
    const int index = filterIndex();
    // Choosing the same type again must not refill the lists, as that would reset the user's
    // colour and compression.
    if (index == lastFilterIndex_) return;
    colour_->clear();
    compression_->clear();
    for (QWidget* w : {static_cast<QWidget*>(compression_), static_cast<QWidget*>(compressionLabel_),
                       static_cast<QWidget*>(quality_), static_cast<QWidget*>(qualityLabel_),
                       static_cast<QWidget*>(qualityNumber_)})
        w->setEnabled(false);
    // The common state for picture formats is set first; the cases below then switch off or add
    // what differs.
    colour_->setEnabled(true);
    colourLabel_->setEnabled(true);
    grayscale_->setEnabled(true);
    worldFile_->setEnabled(worldFileAllowed);
    switch (index) {
    case kSvg:
    case kEmf:
    case kPdf:
        colour_->setEnabled(false);
        colourLabel_->setEnabled(false);
        grayscale_->setEnabled(false);
        worldFile_->setEnabled(false);
        break;
    case kBmp:
    case kPng:
    case kTiff:
        // The meaning of a colour index depends on the file type: 1 is the 8-bit palette here,
        // 8-bit grey for JPEG and monochrome for GIF.
        colour_->addItems({QStringLiteral("24-bit True Color"), QStringLiteral("8-bit Palette"),
                           QStringLiteral("4-bit Palette"), QStringLiteral("1-bit Monochrome")});
        if (index == kTiff) {
            compression_->setEnabled(true);
            compressionLabel_->setEnabled(true);
            // OnSelChangeCompression tests for JPEG by its position, index 2, so a change of order
            // here must be made there too.
            compression_->addItems({LoadLocalizedString(kv::ids::IDS_NONE), QStringLiteral("LZW"), QStringLiteral("JPEG"),
                                    QStringLiteral("Pack Bits"), QStringLiteral("Deflate")});
        }
        break;
    case kJpeg:
        colour_->addItems({QStringLiteral("24-bit True Color"), QStringLiteral("8-bit Grayscale")});
        quality_->setEnabled(true);
        qualityLabel_->setEnabled(true);
        qualityNumber_->setEnabled(true);
        break;
    case kGif:
        // GIF pictures are always LZW-compressed: there is nothing to choose.
        colour_->addItems({QStringLiteral("8-bit Grayscale"), QStringLiteral("1-bit Monochrome")});
        break;
    default: break;
    }
    if (colour_->count() > 0) colour_->setCurrentIndex(0);
    if (compression_->count() > 0) compression_->setCurrentIndex(0);
    lastFilterIndex_ = index;
}

void CExpMapDialog::OnSelChangeCompression()
{
    // Refilling the list also emits the signal, for instance when the user leaves TIFF. For other
    // types OnTypeChange alone decides whether quality is enabled.
    if (filterIndex() != kTiff) return;
    const bool jpeg = compression_->currentIndex() == 2;
    quality_->setEnabled(jpeg);
    qualityLabel_->setEnabled(jpeg);
    qualityNumber_->setEnabled(jpeg);
}

void CExpMapDialog::OnUpdateResolution()
{
    if (!initialised_) return;
    resolution = std::max(1, resolution_->value());
    showSize();
}

void CExpMapDialog::OnHScroll() { qualityNumber_->setText(QString::number(quality_->value())); }

void CExpMapDialog::OnDestroy()
{
    // A disabled box counts as off, so a tick left from another file type does not reach the
    // caller.
    worldFile = worldFile_->isEnabled() && worldFile_->isChecked();
    resolution = std::max(1, resolution_->value());
    showSize();
    // -1 tells the caller that the chosen type offers no such choice, as with SVG.
    colourIndex = colour_->count() > 0 ? colour_->currentIndex() : -1;
    compressionIndex = compression_->count() > 0 ? compression_->currentIndex() : -1;
    quality = quality_->value();
    grayscale = grayscale_->isEnabled() && grayscale_->isChecked();
    g_resolution = resolution;
    g_quality = quality;
    // Takes the tick itself, even when the box is disabled. With the box ticked and SVG chosen,
    // grayscale is false but the next dialog still opens ticked.
    g_grayscale = grayscale_->isChecked();
}

// Accepting and cancelling both pass through here, so a cancelled dialog also updates the
// remembered resolution, quality and grey scale. The folder is remembered only on acceptance.
void CExpMapDialog::done(int result)
{
    OnDestroy();
    if (result == QDialog::Accepted && !selectedFiles().isEmpty())
        kv::framework::UiSeam::rememberFolder(QFileInfo(selectedFiles().front()).absolutePath());
    QFileDialog::done(result);
}
