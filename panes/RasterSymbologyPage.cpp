/*
 * Lets the user choose how a raster's cells are coloured and turns the choice into a new renderer.
 * SetObjects must accept a layer first; Activate then builds one sub-page per kind and showCurrent
 * copies the layer's renderer into the controls, with filling_ set so that none of this counts as
 * an edit. After that, user edits go through changed(), which marks the page dirty. Unique values
 * and class breaks live in unique_ and classes_, and the two lists on screen are redrawn from
 * these. Apply builds a renderer from the controls and those two lists and hands it to the layer.
 */
#include "panes/RasterSymbologyPage.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "common/controls/ColorRampCombo.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/Classification.h"
#include "engine/carto/ColorRamp.h"
#include "engine/carto/ISymbol.h"
#include "engine/data/IRaster.h"
#include "engine/formats/raster/RasterBandValues.h"
#include "engine/formats/raster/RasterCellTypes.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/com/NumberChars.h"
#include "platform/framework/UiSeam.h"

using kv::com::ComPtr;
using kv::engine::ColorRamp;

namespace {
// Indexed by Kind, so the order has to follow the enum: kRgb is 0 and kClassified is 3.
const char* const kKindNames[] = {"RGB Composite", "Stretched", "Unique Values", "Classified"};
// Fills the method combo in this order; the chosen index then picks from kClassMethods, so both
// arrays must stay in step.
const char* const kClassMethodNames[] = {"Natural Breaks", "Equal Interval", "Quantile"};
constexpr kv::engine::ClassificationMethod kClassMethods[] = {kv::engine::ClassificationMethod::NaturalBreaks,
                                                              kv::engine::ClassificationMethod::EqualInterval,
                                                              kv::engine::ClassificationMethod::Quantile};
// Start value of the deviation boxes; it stays when the layer's renderer has no deviation stretch
// of its own.
constexpr double kDefaultDeviations = 2.0;
constexpr int kSwatchWidth = 28, kSwatchHeight = 14;

// Red sits in the lowest byte, unlike QRgb, which keeps blue there. 0xFF8000 therefore gives red
// 0, green 128, blue 255.
QColor qcolorOf(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

QIcon swatch(uint32_t colorref)
{
    QPixmap p(kSwatchWidth, kSwatchHeight);
    p.fill(qcolorOf(colorref));
    QPainter painter(&p);
    painter.setPen(QColor(96, 96, 96));
    // A one pixel pen draws the right and bottom edges just outside the rectangle it is given, so
    // the rectangle is one smaller each way to keep the outline inside the pixmap.
    painter.drawRect(p.rect().adjusted(0, 0, -1, -1));
    return QIcon(p);
}

// The ramp's colours given to the listed values in order.
void paintFromRamp(std::vector<std::pair<double, uint32_t>>& list, const ColorRamp& ramp)
{
    // Asks for as many colours as there are entries. Should the ramp return fewer, the loop stops
    // there and the remaining entries keep the colour they had.
    const std::vector<uint32_t> colours = ramp.colors(int(list.size()));
    for (size_t i = 0; i < list.size() && i < colours.size(); ++i) list[i].second = colours[i];
}

// A list of colour swatches beside their values or ranges.
QTreeWidget* swatchList(QWidget* parent, const char* name, const QString& what)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setHeaderLabels({QStringLiteral("Symbol"), what});
    list->setRootIsDecorated(false);
    list->setIconSize(QSize(kSwatchWidth, kSwatchHeight));
    return list;
}

// Constructing the item with the list as parent appends it, so rows appear in the order of the
// calls.
void addSwatchRow(QTreeWidget* list, uint32_t colorref, const QString& text)
{
    auto* item = new QTreeWidgetItem(list);
    item->setIcon(0, swatch(colorref));
    item->setText(1, text);
}

QString number(double v) { return QString::fromStdString(kv::com::doubleToChars(v)); }

template <class T>
ComPtr<IRasterRenderer> asRenderer(const ComPtr<T>& r)
{
    return kv::com::query<IRasterRenderer>(static_cast<IUnknown*>(r.get()));
}

// Selects by item data rather than by position. A value that is not in the combo, such as band 5
// in a list of three bands, leaves the selection as it was.
void selectData(QComboBox* combo, int value)
{
    const int i = combo->findData(value);
    if (i >= 0) combo->setCurrentIndex(i);
}

void warn(QWidget* parent, const QString& text)
{
    kv::framework::UiSeam::messageBox(text, QString(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING, parent);
}
}  // namespace

// The first object that is a map layer decides the answer and later ones are not looked at. If
// that layer is no raster layer, layer_ ends up null and the page is refused, which is why the
// other methods use layer_ without a check.
bool RasterSymbologyPage::SetObjects(const std::vector<ComPtr<IUnknown>>& objects)
{
    for (const auto& o : objects)
        if (o.query<IMapLayer>()) {
            layer_ = o.query<IRasterLayer>();
            // A raster that cannot be read has no bands to choose from.
            return layer_ && layer_->bandCount() > 0;
        }
    return false;
}

// Reads the kind from the item data, because the combo index differs from Kind when RGB is not
// offered: with one band, index 0 is kStretched, which is 1. Before Activate there is no combo and
// kStretched is returned.
int RasterSymbologyPage::currentKind() const { return kind_ ? kind_->currentData().toInt() : kStretched; }

QComboBox* RasterSymbologyPage::bandCombo(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    // Bands count from 1 in the text and in the item data, so readers of currentData() get the
    // band number, not an index.
    for (int b = 1; b <= layer_->bandCount(); ++b) combo->addItem(QStringLiteral("Band %1").arg(b), b);
    // Connected after the items are added, since the first addItem already changes the current
    // index. The pages that add their own handler to this combo do so later, so this one runs
    // first.
    QObject::connect(combo, &QComboBox::currentIndexChanged, parent, [this] { changed(); });
    return combo;
}

// Builds the stretch type and its deviation box on one row. The two reference parameters are the
// page's member pointers, which lets the RGB and stretched pages share this code while each keeps
// its own pair.
void RasterSymbologyPage::stretchRow(QWidget* parent, QFormLayout* form, const char* typeName,
                                     const char* deviationsName, QComboBox*& type, QDoubleSpinBox*& deviations)
{
    type = new QComboBox(parent);
    type->setObjectName(QString::fromLatin1(typeName));
    type->addItem(QStringLiteral("Minimum-Maximum"));
    type->addItem(QStringLiteral("Standard Deviations"));
    deviations = new QDoubleSpinBox(parent);
    deviations->setObjectName(QString::fromLatin1(deviationsName));
    deviations->setRange(0.1, 10);
    deviations->setSingleStep(0.5);
    deviations->setValue(kDefaultDeviations);
    // The type combo starts at index 0, Minimum-Maximum, where a number of deviations has no
    // meaning.
    deviations->setEnabled(false);
    auto* row = new QHBoxLayout;
    row->addWidget(type, 1);
    row->addWidget(deviations);
    form->addRow(QStringLiteral("Stretch:"), row);
    QDoubleSpinBox* n = deviations;
    // Index 1 is Standard Deviations; showCurrent and makeRenderer rely on the same position. The
    // handler also runs while the page is being filled, so the box is enabled for a layer that
    // already uses deviations.
    QObject::connect(type, &QComboBox::currentIndexChanged, parent, [this, n](int i) {
        n->setEnabled(i == 1);
        changed();
    });
    QObject::connect(deviations, &QDoubleSpinBox::valueChanged, parent, [this] { changed(); });
}

QWidget* RasterSymbologyPage::buildRgb(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* form = new QFormLayout(page);
    const char* names[] = {"redBand", "greenBand", "blueBand"};
    const char* labels[] = {"Red:", "Green:", "Blue:"};
    for (int c = 0; c < 3; ++c) {
        rgbBands_[c] = bandCombo(page, names[c]);
        // Index c holds band c + 1, so red, green and blue start at bands 1, 2 and 3. The upper
        // limit keeps the index inside the list.
        rgbBands_[c]->setCurrentIndex(std::min(c, rgbBands_[c]->count() - 1));
        form->addRow(QString::fromLatin1(labels[c]), rgbBands_[c]);
    }
    stretchRow(page, form, "rgbStretch", "rgbDeviations", rgbStretch_, rgbDeviations_);
    return page;
}

QWidget* RasterSymbologyPage::buildStretched(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* form = new QFormLayout(page);
    stretchBand_ = bandCombo(page, "stretchBand");
    form->addRow(QStringLiteral("Band:"), stretchBand_);
    stretchRamp_ = new ColorRampCombo(page, ColorRampCombo::Kinds::Smooth);
    stretchRamp_->setObjectName(QStringLiteral("stretchRamp"));
    // Grey values: what a single band shows unless told otherwise.
    stretchRamp_->setCurrentIndex(stretchRamp_->addRamp(ColorRamp::twoColor("Black to White", 0x000000, 0xFFFFFF)));
    form->addRow(QStringLiteral("Color ramp:"), stretchRamp_);
    // Connected after the grey ramp has been selected, so the default does not go through
    // changed().
    QObject::connect(stretchRamp_, &ColorRampCombo::rampChanged, page, [this] { changed(); });
    stretchRow(page, form, "stretchType", "stretchDeviations", stretchType_, stretchDeviations_);
    return page;
}

QWidget* RasterSymbologyPage::buildUnique(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    uniqueBand_ = bandCombo(page, "uniqueBand");
    form->addRow(QStringLiteral("Band:"), uniqueBand_);
    uniqueRamp_ = new ColorRampCombo(page);
    uniqueRamp_->setObjectName(QStringLiteral("uniqueRamp"));
    uniqueRamp_->setRamp("Pastel");
    form->addRow(QStringLiteral("Color ramp:"), uniqueRamp_);
    layout->addLayout(form);
    uniqueList_ = swatchList(page, "uniqueValues", QStringLiteral("Value"));
    layout->addWidget(uniqueList_, 1);
    auto* add = new QPushButton(QStringLiteral("Add All Values"), page);
    add->setObjectName(QStringLiteral("addAllValues"));
    auto* row = new QHBoxLayout;
    row->addWidget(add);
    row->addStretch(1);
    layout->addLayout(row);
    // A failed read has already shown its message and left unique_ alone, so nothing is marked as
    // changed.
    QObject::connect(add, &QPushButton::clicked, page, [this] {
        if (addAllValues()) changed();
    });
    // Connected once uniqueList_ exists, because recolorUnique writes into it. Only the colours
    // are replaced; the values are not read again.
    QObject::connect(uniqueRamp_, &ColorRampCombo::rampChanged, page, [this] {
        recolorUnique();
        changed();
    });
    // Values of another band are not this band's.
    QObject::connect(uniqueBand_, &QComboBox::currentIndexChanged, page, [this] {
        if (filling_) return;
        // The list stays empty until Add All Values is pressed; otherwise makeRenderer reads the
        // new band's values on Apply. The handler made in bandCombo has already marked the change.
        unique_.clear();
        listValues();
    });
    return page;
}

QWidget* RasterSymbologyPage::buildClassified(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    classBand_ = bandCombo(page, "classBand");
    form->addRow(QStringLiteral("Band:"), classBand_);
    classMethod_ = new QComboBox(page);
    classMethod_->setObjectName(QStringLiteral("classMethod"));
    for (const char* m : kClassMethodNames) classMethod_->addItem(QString::fromLatin1(m));
    form->addRow(QStringLiteral("Method:"), classMethod_);
    classCount_ = new QSpinBox(page);
    classCount_->setObjectName(QStringLiteral("classCount"));
    classCount_->setRange(1, 32);
    classCount_->setValue(5);
    form->addRow(QStringLiteral("Classes:"), classCount_);
    classRamp_ = new ColorRampCombo(page, ColorRampCombo::Kinds::Smooth);
    classRamp_->setObjectName(QStringLiteral("classRamp"));
    form->addRow(QStringLiteral("Color ramp:"), classRamp_);
    layout->addLayout(form);
    classList_ = swatchList(page, "classBreaks", QStringLiteral("Range"));
    layout->addWidget(classList_, 1);
    // New breaks whenever what they depend on changes.
    auto reclassify = [this] {
        // Without this check, showCurrent setting the band and the class count would sample the
        // raster and replace the layer's own breaks with computed ones.
        if (filling_) return;
        if (classify()) changed();
    };
    QObject::connect(classBand_, &QComboBox::currentIndexChanged, page, reclassify);
    QObject::connect(classMethod_, &QComboBox::currentIndexChanged, page, reclassify);
    QObject::connect(classCount_, &QSpinBox::valueChanged, page, reclassify);
    // A new ramp keeps the breaks and repaints them, so no cells have to be sampled.
    QObject::connect(classRamp_, &ColorRampCombo::rampChanged, page, [this] {
        recolorClasses();
        changed();
    });
    return page;
}

void RasterSymbologyPage::Activate(QWidget* parent, const QRect&, bool)
{
    parent_ = parent;
    // Stays set until showCurrent is done. Signals raised by filling the controls would otherwise
    // mark an untouched page as changed.
    filling_ = true;
    auto* layout = new QVBoxLayout(parent);
    auto* form = new QFormLayout;
    kind_ = new QComboBox(parent);
    kind_->setObjectName(QStringLiteral("rasterKind"));
    form->addRow(QStringLiteral("Show:"), kind_);
    layout->addLayout(form);
    pages_ = new QStackedWidget(parent);
    pages_->setObjectName(QStringLiteral("kindPages"));
    layout->addWidget(pages_, 1);
    // Three bands make a composite; fewer do not offer it.
    QWidget* built[] = {layer_->bandCount() >= 3 ? buildRgb(pages_) : nullptr, buildStretched(pages_),
                        buildUnique(pages_), buildClassified(pages_)};
    // Page and combo entry are added in the same pass, so their indexes match even when RGB is
    // left out. With two bands, index 0 is Stretched in both, while its data is still kStretched.
    for (int k = kRgb; k <= kClassified; ++k) {
        if (!built[k]) continue;
        pages_->addWidget(built[k]);
        kind_->addItem(QString::fromLatin1(kKindNames[k]), k);
    }
    QObject::connect(kind_, &QComboBox::currentIndexChanged, parent, [this](int i) {
        // Runs before the filling_ check, so the visible page follows the combo during filling
        // too.
        pages_->setCurrentIndex(i);
        if (filling_) return;
        // A classified view shows its classes at once.
        if (currentKind() == kClassified && classes_.empty()) classify();
        changed();
    });
    showCurrent();
    filling_ = false;
}

// Tries the renderer interfaces in turn and fills the one page that fits. A renderer that matches
// none leaves the default kind, RGB from three bands up and Stretched below, with the controls at
// their start values.
void RasterSymbologyPage::showCurrent()
{
    ComPtr<IRasterRenderer> r = layer_->renderer();
    int kind = layer_->bandCount() >= 3 ? kRgb : kStretched;
    // rgbBands_[0] is null when the raster has fewer than three bands, as the RGB page was not
    // built then. Such a layer goes on to the other branches instead of touching missing combos.
    if (auto rgb = r.query<IRasterRGBRenderer>(); rgb && rgbBands_[0]) {
        kind = kRgb;
        for (int c = 0; c < 3; ++c) selectData(rgbBands_[c], r->band(c));
        // Zero or less means no deviation stretch, and the combo stays on Minimum-Maximum. The box
        // limits what it shows to 0.1 to 10, so a renderer with 12 appears as 10.
        if (rgb->standardDeviations() > 0) {
            rgbStretch_->setCurrentIndex(1);
            rgbDeviations_->setValue(rgb->standardDeviations());
        }
    } else if (auto s = r.query<IRasterStretchRenderer>()) {
        kind = kStretched;
        selectData(stretchBand_, r->band(0));
        std::vector<uint32_t> colours = s->rampColors();
        // A renderer with fewer than two ramp colours is shown by its two end colours, since a
        // ramp needs both ends.
        if (colours.size() < 2) colours = {s->fromColor(), s->toColor()};
        // The layer's own ramp, unless it is the grey one already listed.
        if (colours != std::vector<uint32_t>{0x000000, 0xFFFFFF})
            stretchRamp_->setCurrentIndex(stretchRamp_->addRamp(ColorRamp::multiColor("Current", colours)));
        if (s->standardDeviations() > 0) {
            stretchType_->setCurrentIndex(1);
            stretchDeviations_->setValue(s->standardDeviations());
        }
    } else if (auto v = r.query<IRasterValueRenderer>()) {
        kind = kUnique;
        selectData(uniqueBand_, r->band(0));
        // The layer's own colours are taken over as they are. The ramp combo does not describe
        // them, and they last until a ramp is picked or the values are read again.
        for (int32_t i = 0; i < v->valueCount(); ++i) unique_.emplace_back(v->value(i), v->valueColor(i));
        listValues();
    } else if (auto c = r.query<IRasterClassifyRenderer>()) {
        kind = kClassified;
        selectData(classBand_, r->band(0));
        for (int32_t i = 0; i < c->classCount(); ++i) classes_.emplace_back(c->classBreak(i), c->classColor(i));
        // The box takes 1 to 32, so a layer with 40 classes shows 32 here while classes_ still
        // holds all 40. They are kept unless something triggers a new classification.
        classCount_->setValue(std::max(1, c->classCount()));
        classLowest_ = c->lowestBreak();
        // The lowest double stands for a first class that is open below. NaN then tells
        // listClasses that there is no lower number to print.
        classMinimum_ = classLowest_ != std::numeric_limits<double>::lowest() ? classLowest_
                                                                              : std::numeric_limits<double>::quiet_NaN();
        listClasses();
    }
    selectData(kind_, kind);
    // Set directly as well, because the combo sends no signal when its index was already the right
    // one.
    pages_->setCurrentIndex(kind_->currentIndex());
}

// Common end of the edit handlers. changed_ is what makes Apply build a renderer; MarkDirty tells
// the property page base.
void RasterSymbologyPage::changed()
{
    if (filling_) return;
    changed_ = true;
    MarkDirty();
}

// Replaces unique_ with the distinct values of the chosen band. Each failure shows a message and
// returns before unique_ is touched, so the earlier list survives.
bool RasterSymbologyPage::addAllValues()
{
    const int band = uniqueBand_->currentData().toInt();
    ComPtr<IUnknown> raster = layer_->raster();
    auto r = raster.query<IRaster>();
    if (!r) {
        warn(parent_, QStringLiteral("The raster of this layer cannot be read."));
        return false;
    }
    // IRaster::band counts from 0 and the combo from 1, so Band 1 is band(0) here.
    // distinctBandValues below is given the number from the combo unchanged.
    if (!kv::engine::isIntegerCellType(kv::engine::cellTypeCode(r->band(band - 1)->pixelType()))) {
        warn(parent_, QStringLiteral("Band %1 holds decimal values: show it stretched or classified instead.").arg(band));
        return false;
    }
    std::vector<double> values;
    bool found = false;
    // Override cursors are stacked, so this one needs exactly one restore on either way out. The
    // restore comes before the message, which would otherwise be shown under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        found = kv::engine::distinctBandValues(raster.get(), band, kMaxUniqueValues, values);
    } catch (const kv::com::ComError& e) {
        QApplication::restoreOverrideCursor();
        warn(parent_, QString::fromStdString(e.text()));
        return false;
    }
    QApplication::restoreOverrideCursor();
    if (!found) {
        warn(parent_, QStringLiteral("Band %1 holds more than %2 different values: show it stretched or classified instead.")
                          .arg(band)
                          .arg(kMaxUniqueValues));
        return false;
    }
    unique_.clear();
    // The 0 only holds the place until recolorUnique assigns the ramp's colours.
    for (double v : values) unique_.emplace_back(v, 0);
    recolorUnique();
    return true;
}

void RasterSymbologyPage::recolorUnique()
{
    paintFromRamp(unique_, uniqueRamp_->ramp());
    listValues();
}

void RasterSymbologyPage::listValues()
{
    uniqueList_->clear();
    for (const auto& [value, colour] : unique_) addSwatchRow(uniqueList_, colour, number(value));
}

// Computes new breaks for the chosen band, method and count. False means a message was shown and
// the earlier classes are still in place.
bool RasterSymbologyPage::classify()
{
    const int band = classBand_->currentData().toInt();
    std::vector<double> values;
    try {
        // The breaks come from a sample of the cells, so on a large raster the real extremes may
        // lie outside the range that is listed.
        values = kv::engine::sampleBandValues(layer_->raster().get(), band, kClassSampleCells);
    } catch (const kv::com::ComError& e) {
        warn(parent_, QString::fromStdString(e.text()));
        return false;
    }
    // The combo index is -1 when nothing is selected; the lower limit turns that into the first
    // method.
    const kv::engine::Classification c =
        kv::engine::Classify(std::move(values), kClassMethods[std::max(0, classMethod_->currentIndex())], classCount_->value());
    if (c.breaks.empty()) {
        warn(parent_, QStringLiteral("Band %1 has no values to classify.").arg(band));
        return false;
    }
    // classMinimum_ serves only the text of the first row. The renderer is given classLowest_,
    // which leaves the first class open below, so a cell under the sampled minimum is not cut off
    // by it.
    classMinimum_ = c.minimum;
    classLowest_ = std::numeric_limits<double>::lowest();
    classes_.clear();
    for (double b : c.breaks) classes_.emplace_back(b, 0);
    recolorClasses();
    return true;
}

void RasterSymbologyPage::recolorClasses()
{
    paintFromRamp(classes_, classRamp_->ramp());
    listClasses();
}

void RasterSymbologyPage::listClasses()
{
    classList_->clear();
    for (size_t i = 0; i < classes_.size(); ++i) {
        // Each class stores only its upper break, so its lower end is the break before it. With
        // minimum 0 and breaks 10 and 25 the rows read 0 - 10 and 10 - 25; with a NaN minimum the
        // first reads up to 10.
        const double low = i > 0 ? classes_[i - 1].first : classMinimum_;
        addSwatchRow(classList_, classes_[i].second,
                     std::isnan(low) ? QStringLiteral("up to %1").arg(number(classes_[i].first))
                                     : QStringLiteral("%1 - %2").arg(number(low), number(classes_[i].first)));
    }
}

// Builds a fresh renderer for the selected kind from the controls. An empty pointer means the
// values or classes could not be obtained and the user has already been told. A ComError is left
// to Apply.
ComPtr<IRasterRenderer> RasterSymbologyPage::makeRenderer()
{
    auto make = [](const CLSID& clsid) { return kv::com::createInstance<IRasterRenderer>(clsid); };
    switch (currentKind()) {
    case kRgb: {
        auto r = make(kv::engine::CLSID_RasterRGBRenderer);
        for (int c = 0; c < 3; ++c) r->setBand(c, rgbBands_[c]->currentData().toInt());
        auto rgb = r.query<IRasterRGBRenderer>();
        // Set only for the deviation stretch; otherwise the new renderer keeps the setting it was
        // created with.
        if (rgbStretch_->currentIndex() == 1) rgb->setStandardDeviations(rgbDeviations_->value());
        // The background stays as the layer had it.
        if (auto old = layer_->renderer().query<IRasterRGBRenderer>()) {
            // Reached only when the layer's present renderer is an RGB one too. Coming from
            // another kind, the new renderer keeps its own background settings.
            rgb->setBackgroundOn(old->backgroundOn());
            rgb->setBackgroundValue(old->backgroundValue());
            rgb->setBackgroundColor(old->backgroundColor());
        }
        return r;
    }
    case kStretched: {
        auto r = make(kv::engine::CLSID_RasterStretchRenderer);
        r->setBand(0, stretchBand_->currentData().toInt());
        auto s = r.query<IRasterStretchRenderer>();
        const ColorRamp ramp = stretchRamp_->ramp();
        std::vector<uint32_t> stops;
        for (const ColorRamp::Stop& stop : ramp.stops()) stops.push_back(stop.color);
        // A ramp with fewer than two stops is not passed on, and the renderer keeps its own
        // colours.
        if (stops.size() >= 2) s->setRampColors(stops);
        if (stretchType_->currentIndex() == 1) s->setStandardDeviations(stretchDeviations_->value());
        // The background stays as the layer had it.
        if (auto old = layer_->renderer().query<IRasterStretchRenderer>()) {
            s->setBackgroundOn(old->backgroundOn());
            s->setBackgroundValue(old->backgroundValue());
            s->setBackgroundColor(old->backgroundColor());
        }
        return r;
    }
    case kUnique: {
        // The list is empty when the user never pressed Add All Values or has since switched
        // bands, so the values are read now.
        if (unique_.empty() && !addAllValues()) return {};
        auto r = make(kv::engine::CLSID_RasterValueRenderer);
        r->setBand(0, uniqueBand_->currentData().toInt());
        auto v = r.query<IRasterValueRenderer>();
        for (const auto& [value, colour] : unique_) v->addValue(value, colour);
        // Applies to values that are not in the list.
        v->setDefaultColor(kNoColor);
        return r;
    }
    default: {
        // Still empty if classifying failed when the view was opened; this is the second attempt.
        if (classes_.empty() && !classify()) return {};
        auto r = make(kv::engine::CLSID_RasterClassifyRenderer);
        r->setBand(0, classBand_->currentData().toInt());
        auto c = r.query<IRasterClassifyRenderer>();
        for (const auto& [upper, colour] : classes_) c->addClass(upper, colour);
        // Carries over the layer's own lower limit while its classes are kept; after classify() it
        // is the lowest double.
        c->setLowestBreak(classLowest_);
        return r;
    }
    }
}

// A page that was never opened has no kind_ and counts as applied, as does one without edits.
// False reports that the layer did not get a new renderer.
bool RasterSymbologyPage::Apply()
{
    if (!kind_ || !changed_) return true;
    try {
        ComPtr<IRasterRenderer> r = makeRenderer();
        if (!r) return false;
        layer_->setRenderer(r.get());
    } catch (const kv::com::ComError& e) {
        warn(parent_, QString::fromStdString(e.text()));
        return false;
    }
    // Cleared only after the layer has taken the renderer, so a failed Apply can be tried again
    // with the same choices.
    changed_ = false;
    return true;
}
