/*
 * Lays out and fills the Pixel Viewer's window: a band list, a fixed grid of cells, and lines for
 * the place, the renderer's reading and a hint. The constructor makes the grid items once, and
 * showSample and showNoRaster only change their texts and colours. The band list is refilled when
 * the layer or its band count changes; a choice made there is stored and reported through
 * bandChanged, whose owner is expected to read chosenBand and show a new sample.
 */
#include "windows/PixelViewerWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include "common/layers/RasterValueLabels.h"

namespace {
// The centre cell plus kRadius cells on both sides: 2 * 2 + 1 = 5, so the grid has 25 cells.
constexpr int kSide = 2 * PixelViewerWindow::kRadius + 1;
}

PixelViewerWindow::PixelViewerWindow(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("PixelViewerWindow"));
    setWindowTitle(QStringLiteral("Pixel Viewer"));
    auto* top = new QHBoxLayout;
    layer_ = new QLabel(this);
    bands_ = new QComboBox(this);
    bands_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* bandLabel = new QLabel(QStringLiteral("&Band:"), this);
    bandLabel->setBuddy(bands_);
    top->addWidget(layer_, 1);
    top->addWidget(bandLabel);
    top->addWidget(bands_);

    grid_ = new QTableWidget(kSide, kSide, this);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setFocusPolicy(Qt::NoFocus);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->horizontalHeader()->setDefaultSectionSize(64);
    grid_->verticalHeader()->setDefaultSectionSize(24);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Each cell gets its item here, because the methods below use grid_->item(r, c) without
    // testing for null. The marked centre stays at the same place; the raster's row and column
    // numbers move around it.
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (r == kRadius && c == kRadius) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setBackground(QColor(255, 230, 120));
            }
            grid_->setItem(r, c, item);
        }
    for (int i = 0; i < kSide; ++i) {
        grid_->setColumnWidth(i, 64);
        grid_->setRowHeight(i, 24);
    }
    // Room for five-digit row numbers; the grid never scrolls.
    grid_->verticalHeader()->setFixedWidth(52);
    const int frame = 2 * grid_->frameWidth();
    // Must agree with the section sizes set above: 52 + 5 * 64 = 372 pixels wide and 5 * 24 = 120
    // high for the cells, plus the header height and the frame. With the scroll bars off, anything
    // beyond this would be out of reach.
    grid_->setFixedSize(52 + kSide * 64 + frame, grid_->horizontalHeader()->sizeHint().height() + kSide * 24 + frame);

    place_ = new QLabel(this);
    reading_ = new QLabel(this);
    reading_->setWordWrap(true);
    reading_->setTextFormat(Qt::RichText);
    hint_ = new QLabel(this);
    hint_->setWordWrap(true);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(grid_);
    all->addWidget(place_);
    all->addWidget(reading_);
    all->addWidget(hint_);
    // The window takes the size its contents ask for and follows them when the reading or layer
    // name changes; the user cannot resize it.
    all->setSizeConstraint(QLayout::SetFixedSize);

    // The activated signal comes from the user's choice only, not from setCurrentIndex, so showing
    // a sample does not ask for another one. The band is stored before the callback, which may
    // read it through chosenBand.
    connect(bands_, &QComboBox::activated, this, [this](int index) {
        chosenBand_ = index;
        if (bandChanged) bandChanged();
    });
    // Starts in the empty state; this has to come after the grid items and labels exist.
    showNoRaster();
}

void PixelViewerWindow::showNoRaster()
{
    // Forgetting the layer makes the next sample refill the band list, and -1 hands the choice of
    // band back to the renderer.
    listed_ = nullptr;
    chosenBand_ = -1;
    {
        QSignalBlocker block(bands_);
        bands_->clear();
    }
    layer_->setText(QStringLiteral("The map has no visible raster layer."));
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) grid_->item(r, c)->setText(QString());
    place_->clear();
    reading_->clear();
    hint_->clear();
}

void PixelViewerWindow::showSample(const PixelSample& sample, const WKSPoint& point, bool held)
{
    // The layer pointer serves only for comparison and is not followed. The count is compared too,
    // since the same layer can come back with another number of bands.
    if (sample.layer.get() != listed_ || bands_->count() != sample.bandCount) {
        listed_ = sample.layer.get();
        QSignalBlocker block(bands_);
        bands_->clear();
        for (int32_t b = 0; b < sample.bandCount; ++b) bands_->addItem(QStringLiteral("Band %1").arg(b + 1));
        // The band actually sampled becomes the choice, so further samples of this layer stay on
        // it instead of asking for the renderer's band again.
        chosenBand_ = sample.band;
    }
    {
        QSignalBlocker block(bands_);
        bands_->setCurrentIndex(sample.band);
    }
    layer_->setText(QStringLiteral("Layer: %1").arg(sample.layerName));
    const kv::engine::CellNeighbourhood& cells = sample.cells;
    // Unless the neighbourhood has the grid's side, its arrays are not indexed at all and every
    // cell reads "NoData".
    const bool read = cells.side() == kSide;
    QStringList columns, rows;
    for (int i = -kRadius; i <= kRadius; ++i) {
        // Headers carry the raster's own 0-based numbers: with the centre in column 10 they run
        // from 8 to 12. Near the raster's edge they can be negative.
        columns << QString::number(cells.column + i);
        rows << QString::number(cells.row + i);
    }
    grid_->setHorizontalHeaderLabels(columns);
    grid_->setVerticalHeaderLabels(rows);
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            // Cells lie row by row: the centre, row 2 and column 2, is 2 * 5 + 2 = 12.
            const size_t at = size_t(r) * kSide + size_t(c);
            QTableWidgetItem* item = grid_->item(r, c);
            const bool valid = read && cells.valid[at];
            item->setText(valid ? RasterNumberText(cells.values[at]) : QStringLiteral("NoData"));
            item->setForeground(valid ? palette().color(QPalette::Text) : palette().color(QPalette::PlaceholderText));
        }
    place_->setText(sample.inside ? QStringLiteral("Column %1, Row %2    X: %3, Y: %4")
                                        .arg(cells.column)
                                        .arg(cells.row)
                                        .arg(point.x, 0, 'f', 3)
                                        .arg(point.y, 0, 'f', 3)
                                  : QStringLiteral("Outside the raster    X: %1, Y: %2")
                                        .arg(point.x, 0, 'f', 3)
                                        .arg(point.y, 0, 'f', 3));
    // Each reading whole on its line, side by side as far as they fit.
    QStringList parts;
    // The label shows rich text, so captions and values are escaped; a class name such as "<5"
    // would otherwise be taken for markup.
    for (const auto& [caption, value] : sample.reading)
        parts << QStringLiteral("<nobr>%1: %2</nobr>").arg(caption.toHtmlEscaped(), value.toHtmlEscaped());
    // The ordinary spaces around &nbsp; let a line break fall between two readings, which <nobr>
    // forbids within one.
    reading_->setText(parts.join(QStringLiteral(" &nbsp; ")));
    hint_->setText(held ? QStringLiteral("Held. Click the map to follow the cursor again.")
                        : QStringLiteral("Click the map to hold these values."));
}

QStringList PixelViewerWindow::cellTexts() const
{
    QStringList out;
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) out << grid_->item(r, c)->text();
    return out;
}

QString PixelViewerWindow::readingText() const
{
    // Parsing the label's markup drops the tags and turns escaped characters back, giving the text
    // as the user sees it.
    QTextDocument document;
    document.setHtml(reading_->text());
    return document.toPlainText();
}
QString PixelViewerWindow::layerText() const { return layer_->text(); }
