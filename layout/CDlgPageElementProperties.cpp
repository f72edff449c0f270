/*
 * Lets the user edit one element of a page layout: a page for its kind where there is one, then
 * size and position, then border or background. The constructor fills the boxes from the element,
 * and Apply later compares them with the element and writes back what differs. Because the boxes
 * round and clamp what they show, Apply takes care that a value the user left alone keeps its
 * stored precision. The frame symbol is edited on a separate object, and a flag records whether
 * the user picked another one.
 */
#include "layout/CDlgPageElementProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/controls/CSymbolButton.h"
#include "common/controls/ColorButtons.h"
#include "common/persist/ObjectXml.h"
#include "common/strings/LocalizedStrings.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IMapLayer.h"
#include "engine/geometry/Geometries.h"
#include "layout/PageLimits.h"
#include "platform/com/Activation.h"
#include "platform/framework/ColorButton.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// The smallest box an element keeps, so it can still be seen and picked.
constexpr double kMinSideMm = 0.5;

// A box of page millimetres that takes no more than min to max, and says so.
QDoubleSpinBox* mmBox(QWidget* parent, const char* name, double value, double min, double max)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // Range and decimals have to be set before the value, since setValue clamps and rounds to
    // them. With Qt's default range of 0 to 99.99, a width of 297 would end up as 99.99. A value
    // of 12.346 is held as 12.35, which is why Apply does not simply write the box's value back.
    box->setRange(min, max);
    box->setDecimals(2);
    box->setSuffix(QStringLiteral(" mm"));
    box->setToolTip(QStringLiteral("From %1 to %2 mm").arg(QLocale().toString(min, 'g', 6), QLocale().toString(max, 'g', 6)));
    box->setValue(value);
    return box;
}

// A box of points from min to max.
QDoubleSpinBox* pointsBox(QWidget* parent, const char* name, double value, double min, double max)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(min, max);
    // The box holds the rounded value, not the one passed in: 14.17 becomes 14.2. Apply allows for
    // half a step of this rounding.
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" pt"));
    box->setValue(value);
    return box;
}

// Builds a combo box whose rows carry their value as item data. Apply reads that data and not the
// row number, so rows can be reordered or added without touching it.
QComboBox* choiceBox(QWidget* parent, const char* name, std::initializer_list<std::pair<int, int32_t>> items, int32_t current)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (auto [text, value] : items) box->addItem(LoadLocalizedString(text), value);
    // findData gives -1 for a value that has no row; the first row is then selected instead of
    // leaving the box blank.
    box->setCurrentIndex(std::max(0, box->findData(current)));
    return box;
}

// The titles of a map's layers, group members after their group, indented.
void listLayers(ILayerGroup* group, int depth, QListWidget* list, const std::vector<std::string>& excluded)
{
    // A null group ends the loop at once, so a legend without a map gets an empty list.
    for (int32_t i = 0; group && i < group->count(); ++i) {
        auto layer = group->layer(i);
        if (!layer) continue;
        const std::string title = layer->title();
        // Giving the list as parent also adds the item to it. Each level indents by four spaces,
        // so a layer two groups deep gets eight.
        auto* item = new QListWidgetItem(QString(depth * 4, QLatin1Char(' ')) + QString::fromStdString(title), list);
        // The bare title is kept beside the shown text, because the indentation must not get into
        // the names Apply compares and stores.
        item->setData(Qt::UserRole, QString::fromStdString(title));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Layers are matched by title alone, so two layers with the same title start out with the
        // same check mark.
        item->setCheckState(std::find(excluded.begin(), excluded.end(), title) == excluded.end() ? Qt::Checked
                                                                                                 : Qt::Unchecked);
        // The group itself is already listed, so its members follow it directly, one level deeper.
        if (layer.query<IGroupLayer>()) listLayers(layer.query<ILayerGroup>().get(), depth + 1, list, excluded);
    }
}

// Adds a tab and hands its form layout back through form, replacing the one of the tab before. The
// layout is built on the new widget, so form->parentWidget() is that tab's page, which callers use
// as the parent for their controls.
QWidget* page(QTabWidget* tabs, int title, QFormLayout*& form)
{
    auto* w = new QWidget(tabs);
    form = new QFormLayout(w);
    tabs->addTab(w, LoadLocalizedString(title));
    return w;
}

}  // namespace

// One matching interface is enough. A picture needs no branch of its own in the constructor, since
// the size and frame pages are built for every element.
bool CDlgPageElementProperties::Handles(IMapElement* element)
{
    return kv::com::query<IMapSurround>(element) || kv::com::query<IPictureElement>(element) ||
           kv::com::query<IMapFrameElement>(element);
}

// Builds the pages from the element's present state without changing the element. The first
// interface that matches in the chain below decides the special page, so there is at most one.
// Apply tests members such as title_ or style_ to learn which page was built, so a new page needs
// a control that can be tested in the same way.
CDlgPageElementProperties::CDlgPageElementProperties(IMapElement* element, QWidget* parent)
    : QDialog(parent), element_(element)
{
    setWindowTitle(LoadLocalizedString(IDS_ELEMENT_PROPERTIES));
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("pages"));
    QFormLayout* form = nullptr;
    if (auto legend = element_.query<ILegendElement>()) {
        page(tabs, IDS_PAGE_PROPS_LEGEND, form);
        title_ = new QLineEdit(QString::fromStdString(legend->title()), form->parentWidget());
        title_->setObjectName(QStringLiteral("title"));
        form->addRow(LoadLocalizedString(IDS_PAGE_PROPS_TITLE), title_);
        columns_ = new QSpinBox(form->parentWidget());
        columns_->setObjectName(QStringLiteral("columns"));
        columns_->setRange(kLegendMinColumns, kLegendMaxColumns);
        columns_->setValue(legend->columns());
        form->addRow(LoadLocalizedString(IDS_PAGE_PROPS_COLUMNS), columns_);
        items_ = new QListWidget(form->parentWidget());
        items_->setObjectName(QStringLiteral("items"));
        ComPtr<ILayerGroup> layers;
        // The layers are reached from the legend through its map frame to that frame's map. Where
        // a link is missing, layers stays null and the list stays empty.
        if (auto surround = element_.query<IMapSurround>())
            if (auto frame = kv::com::query<IMapFrameElement>(surround->mapFrame().get()))
                layers = kv::com::query<ILayerGroup>(frame->map().get());
        listLayers(layers.get(), 0, items_, legend->excludedLayers());
        form->addRow(LoadLocalizedString(IDS_PAGE_PROPS_ITEMS), items_);
        // The format is an interface of its own: a legend without it still gets title, columns and
        // items, and titleShown_ tells Apply whether the boxes below were made.
        if (auto format = element_.query<ILegendFormat>()) {
            const LegendFormat f = format->format();
            QWidget* w = form->parentWidget();
            titleShown_ = new QCheckBox(LoadLocalizedString(IDS_PAGE_PROPS_SHOW_TITLE), w);
            titleShown_->setObjectName(QStringLiteral("titleShown"));
            titleShown_->setChecked(f.titleShown);
            layerNames_ = new QCheckBox(LoadLocalizedString(IDS_PAGE_PROPS_SHOW_LAYER_NAMES), w);
            layerNames_->setObjectName(QStringLiteral("layerNamesShown"));
            layerNames_->setChecked(f.layerNamesShown);
            patchWidth_ = pointsBox(w, "patchWidth", f.patchWidth, 1, kLegendMaxPatch);
            patchHeight_ = pointsBox(w, "patchHeight", f.patchHeight, 1, kLegendMaxPatch);
            rowGap_ = pointsBox(w, "rowGap", f.rowGap, 0, kLegendMaxGap);
            form->addRow(titleShown_);
            form->addRow(layerNames_);
            form->addRow(LoadLocalizedString(IDS_PAGE_PROPS_PATCH_WIDTH), patchWidth_);
            form->addRow(LoadLocalizedString(IDS_PAGE_PROPS_PATCH_HEIGHT), patchHeight_);
            form->addRow(LoadLocalizedString(IDS_PAGE_PROPS_ROW_GAP), rowGap_);
        }
    } else if (auto arrow = element_.query<IMarkerSize>(); arrow && element_.query<INorthArrowElement>()) {
        // Both interfaces were asked for, as a marker size alone does not make an element a north
        // arrow. Apply can then go by arrowSize_ and ask for the size interface only.
        page(tabs, IDS_PAGE_PROPS_NORTH_ARROW, form);
        arrowSize_ = new QDoubleSpinBox(form->parentWidget());
        arrowSize_->setObjectName(QStringLiteral("arrowSize"));
        arrowSize_->setRange(1, 1000);
        arrowSize_->setValue(arrow->size());
        form->addRow(LoadLocalizedString(IDS_PAGE_PROPS_ARROW_SIZE), arrowSize_);
    } else if (auto bar = element_.query<IScaleBarElement>()) {
        page(tabs, IDS_PAGE_PROPS_SCALE_BAR, form);
        QWidget* w = form->parentWidget();
        style_ = choiceBox(w, "style",
                           {{IDS_PAGE_PROPS_STYLE_ALTERNATING, kScaleBarAlternating},
                            {IDS_PAGE_PROPS_STYLE_SINGLE, kScaleBarSingle},
                            {IDS_PAGE_PROPS_STYLE_LINE, kScaleBarLine},
                            {IDS_PAGE_PROPS_STYLE_DOUBLE, kScaleBarDoubleAlternating},
                            {IDS_PAGE_PROPS_STYLE_HOLLOW, kScaleBarHollow},
                            {IDS_PAGE_PROPS_STYLE_CROSSED, kScaleBarCrossedLine}},
                           bar->style());
        units_ = choiceBox(w, "units",
                           {{IDS_PAGE_PROPS_UNITS_AUTOMATIC, kScaleBarUnitsAutomatic},
                            {IDS_METERS, kScaleBarUnitsMetres},
                            {IDS_KILOMETERS, kScaleBarUnitsKilometres},
                            {IDS_FEET, kScaleBarUnitsFeet},
                            {IDS_MILES, kScaleBarUnitsMiles},
                            {IDS_NAUTICAL_MILES, kScaleBarUnitsNauticalMiles}},
                           bar->units());
        divisions_ = new QSpinBox(w);
        divisions_->setObjectName(QStringLiteral("divisions"));
        divisions_->setRange(1, 20);
        divisions_->setValue(bar->divisions());
        subdivisions_ = new QSpinBox(w);
        subdivisions_->setObjectName(QStringLiteral("subdivisions"));
        // Unlike the divisions, of which there is at least one, subdivisions may be 0.
        subdivisions_->setRange(0, 20);
        subdivisions_->setValue(bar->subdivisions());
        labelEvery_ = new QSpinBox(w);
        labelEvery_->setObjectName(QStringLiteral("labelEvery"));
        // The range has to start at 0, because Qt shows the special text in place of the box's
        // minimum.
        labelEvery_->setRange(0, 20);
        // 0: as many as stand clear of each other.
        labelEvery_->setSpecialValueText(LoadLocalizedString(IDS_PAGE_PROPS_UNITS_AUTOMATIC));
        labelEvery_->setValue(bar->labelEvery());
        unitPlace_ = choiceBox(w, "unitPlace",
                               {{IDS_PAGE_PROPS_UNIT_AFTER, kScaleBarUnitAfterBar},
                                {IDS_PAGE_PROPS_UNIT_BELOW, kScaleBarUnitBelowBar}},
                               bar->unitPlace());
        barColor_ = new kv::framework::ColorButton(w);
        barColor_->setObjectName(QStringLiteral("barColor"));
        SetupColorButton(bar->color(), barColor_);
        barColor_->setColor(ColorFromColorref(bar->color()));
        form->addRow(LoadLocalizedString(IDS_PAGE_PROPS_STYLE), style_);
        form->addRow(LoadLocalizedString(IDS_PAGE_PROPS_UNITS), units_);
        form->addRow(LoadLocalizedString(IDS_PAGE_PROPS_DIVISIONS), divisions_);
        form->addRow(LoadLocalizedString(IDS_PAGE_PROPS_SUBDIVISIONS), subdivisions_);
        form->addRow(LoadLocalizedString(IDS_PAGE_PROPS_LABEL_EVERY), labelEvery_);
        form->addRow(LoadLocalizedString(IDS_PAGE_PROPS_UNIT_PLACE), unitPlace_);
        form->addRow(LoadLocalizedString(IDS_PAGE_PROPS_COLOR), barColor_);
    } else if (auto lock = element_.query<IMapFrameLock>()) {
        page(tabs, IDS_PAGE_PROPS_MAP_FRAME, form);
        locked_ = new QCheckBox(LoadLocalizedString(IDS_PAGE_PROPS_LOCKED), form->parentWidget());
        locked_->setObjectName(QStringLiteral("locked"));
        locked_->setChecked(lock->locked());
        form->addRow(locked_);
    }

    // Size and position: the lower left corner on the sheet and the box.
    const WKSEnvelope b = element_->bounds();
    page(tabs, IDS_PAGE_PROPS_SIZE_POSITION, form);
    QWidget* w = form->parentWidget();
    // Positions and sizes a page may hold: the corner within a sheet's side
    // of the sheet's corner, each side at most a sheet's.
    using kv::layout::kMaxPageSideMm;
    x_ = mmBox(w, "x", b.minx, -kMaxPageSideMm, kMaxPageSideMm);
    y_ = mmBox(w, "y", b.miny, -kMaxPageSideMm, kMaxPageSideMm);
    // The box holds sides, not the far corner: minx 20 and maxx 100 show a width of 80. A side
    // below the minimum, say 0.2, shows as 0.50.
    width_ = mmBox(w, "width", b.maxx - b.minx, kMinSideMm, kMaxPageSideMm);
    height_ = mmBox(w, "height", b.maxy - b.miny, kMinSideMm, kMaxPageSideMm);
    // Read back from the boxes, not taken from b, so that it holds the rounded and clamped values
    // the user sees. The envelope is used as four plain numbers here: maxx holds the width and
    // maxy the height. Apply takes a box that still equals its number as untouched.
    shown_ = {x_->value(), y_->value(), width_->value(), height_->value()};
    form->addRow(LoadLocalizedString(IDS_PAGE_PROPS_X), x_);
    form->addRow(LoadLocalizedString(IDS_PAGE_PROPS_Y), y_);
    form->addRow(LoadLocalizedString(IDS_PAGE_PROPS_WIDTH), width_);
    form->addRow(LoadLocalizedString(IDS_PAGE_PROPS_HEIGHT), height_);

    // Frame: a map frame has a border line, the others a background fill
    // whose outline is their border.
    const bool mapFrame = static_cast<bool>(element_.query<IMapFrameElement>());
    page(tabs, IDS_PAGE_PROPS_FRAME, form);
    w = form->parentWidget();
    framed_ = new QCheckBox(LoadLocalizedString(mapFrame ? IDS_PAGE_PROPS_BORDER : IDS_PAGE_PROPS_BACKGROUND), w);
    framed_->setObjectName(QStringLiteral("framed"));
    frame_ = new CSymbolButton(w);
    frame_->setObjectName(QStringLiteral("frameSymbol"));
    frame_->kind = mapFrame ? "LineSymbol" : "FillSymbol";
    frame_->setMinimumSize(96, 48);
    if (auto current = element_->symbol()) {
        // The dialog edits a copy: Cancel leaves the element as it was.
        frame_->setSymbol(CloneObject(current).query<ISymbol>().get());
        framed_->setChecked(true);
    } else {
        // An element without a symbol gets a ready-made one on the button, so that ticking the box
        // is enough to frame it. framed_ stays unticked, and Apply leaves the element without a
        // symbol unless the user ticks it.
        ComPtr<IUnknown> made = kv::com::createInstance<IUnknown>(mapFrame ? kv::engine::CLSID_SimpleLineSymbol
                                                                           : kv::engine::CLSID_SimpleFillSymbol);
        // A line symbol does not answer this query and keeps the colour it was created with.
        if (auto fill = made.query<ISimpleFillSymbol>()) fill->setColor(0xFFFFFF);
        frame_->setSymbol(made.query<ISymbol>().get());
    }
    // Connected after the first symbol is set, so filling the button cannot pass for a choice by
    // the user.
    connect(frame_, &CSymbolButton::symbolChanged, this, [this] { symbolChosen_ = true; });
    // The tick was set before toggled is connected, so the button's first state has to be set by
    // hand.
    frame_->setEnabled(framed_->isChecked());
    connect(framed_, &QCheckBox::toggled, frame_, &QWidget::setEnabled);
    form->addRow(framed_);
    form->addRow(frame_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The buttons lead to QDialog's accept and reject; writing to the element is the work of
    // Apply.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

// Writes the edits to the element and returns true when at least one setter was called, false when
// everything was left as it was. Each part asks for its interface again and checks that its
// controls exist, so parts whose page was not built are passed over.
bool CDlgPageElementProperties::Apply()
{
    bool changed = false;
    if (auto legend = element_.query<ILegendElement>(); legend && title_) {
        const std::string t = title_->text().toStdString();
        if (t != legend->title()) {
            legend->setTitle(t);
            changed = true;
        }
        if (columns_->value() != legend->columns()) {
            legend->setColumns(columns_->value());
            changed = true;
        }
        // Left-out names no longer on the map stay left out: the layer may come back.
        std::vector<std::string> excluded, listed;
        // Names come out in list order, followed by stored names that are not on the map. With
        // Roads and Rivers listed, Rivers unticked and "Rivers, Old" stored, the loop gives
        // Rivers, the next one adds Old, and the result equals the stored list, so nothing is
        // written.
        for (int i = 0; i < items_->count(); ++i) {
            const std::string title = items_->item(i)->data(Qt::UserRole).toString().toStdString();
            listed.push_back(title);
            if (items_->item(i)->checkState() != Qt::Checked) excluded.push_back(title);
        }
        for (const std::string& name : legend->excludedLayers())
            if (std::find(listed.begin(), listed.end(), name) == listed.end()) excluded.push_back(name);
        if (excluded != legend->excludedLayers()) {
            legend->setExcludedLayers(excluded);
            changed = true;
        }
        if (auto format = element_.query<ILegendFormat>(); format && titleShown_) {
            // The boxes show one decimal: a size the user left keeps its exact value.
            LegendFormat f = format->format();
            // Half of the last decimal shown is the limit. A stored 14.17 shows as 14.2, which is
            // 0.03 away, so 14.17 stays; if the user enters 14.3, the distance is 0.13 and 14.3 is
            // taken.
            const auto taken = [](QDoubleSpinBox* box, double stored) {
                return std::abs(box->value() - stored) < 0.05 ? stored : box->value();
            };
            f.titleShown = titleShown_->isChecked();
            f.layerNamesShown = layerNames_->isChecked();
            f.patchWidth = taken(patchWidth_, f.patchWidth);
            f.patchHeight = taken(patchHeight_, f.patchHeight);
            f.rowGap = taken(rowGap_, f.rowGap);
            // f began as a copy of the stored format, so anything in it without a box here is
            // carried over unchanged.
            if (!(f == format->format())) {
                format->setFormat(f);
                changed = true;
            }
        }
    }
    if (auto arrow = element_.query<IMarkerSize>(); arrow && arrowSize_ && arrow->size() != arrowSize_->value()) {
        arrow->setSize(arrowSize_->value());
        changed = true;
    }
    if (auto bar = element_.query<IScaleBarElement>(); bar && style_) {
        // The item data holds the scale bar constants given to choiceBox, so they can be compared
        // with the bar's values directly.
        const int32_t style = style_->currentData().toInt(), units = units_->currentData().toInt();
        const int32_t place = unitPlace_->currentData().toInt();
        // A colour the user did not change keeps the stored value.
        const QColor chosen = barColor_->color();
        // The comparison is made between converted colours, and an invalid colour from the button
        // also falls back on the stored value.
        const uint32_t color = chosen.isValid() && chosen != ColorFromColorref(bar->color()) ? ColorrefFromColor(chosen) : bar->color();
        // One difference is enough to write all seven values; those the user left are set again to
        // what they were.
        if (bar->style() != style || bar->units() != units || bar->divisions() != divisions_->value() ||
            bar->subdivisions() != subdivisions_->value() || bar->labelEvery() != labelEvery_->value() ||
            bar->unitPlace() != place || bar->color() != color) {
            bar->setStyle(style);
            bar->setUnits(units);
            bar->setDivisions(divisions_->value());
            bar->setSubdivisions(subdivisions_->value());
            bar->setLabelEvery(labelEvery_->value());
            bar->setUnitPlace(place);
            bar->setColor(color);
            changed = true;
        }
    }
    if (auto lock = element_.query<IMapFrameLock>(); lock && locked_ && lock->locked() != locked_->isChecked()) {
        lock->setLocked(locked_->isChecked());
        changed = true;
    }
    // The boxes show two decimals: a field the user left keeps the exact value.
    const WKSEnvelope b = element_->bounds();
    // Exact comparison works here, as both numbers come from the same box. The bounds were read
    // after the edits above, so an untouched field follows the element as it is now, not as it was
    // when the dialog opened.
    const double x = x_->value() != shown_.minx ? x_->value() : b.minx;
    const double y = y_->value() != shown_.miny ? y_->value() : b.miny;
    // shown_.maxx is the width shown at the start, not a coordinate.
    const double w = width_->value() != shown_.maxx ? width_->value() : b.maxx - b.minx;
    const double h = height_->value() != shown_.maxy ? height_->value() : b.maxy - b.miny;
    // The sides are computed by the same subtraction as above, so untouched ones compare equal
    // without a tolerance.
    if (x != b.minx || y != b.miny || w != b.maxx - b.minx || h != b.maxy - b.miny) {
        // The envelope wants corners, so the far one is the near corner plus the sides; changing x
        // alone moves the element and keeps its width. With a stored minx of 12.346 and just the
        // width changed to 80, x stays 12.346 and the right edge lands at 92.346.
        element_->setGeometry(kv::engine::makeEnvelope(x, y, x + w, y + h).get());
        changed = true;
    }
    const ComPtr<ISymbol> before = element_->symbol();
    // Unticking takes the symbol away, and an element that had none does not count as changed.
    if (!framed_->isChecked()) {
        if (before) {
            element_->setSymbol(nullptr);
            changed = true;
        }
    } else if (!before || symbolChosen_) {
        // Reached in two cases: the element had no symbol and the box is now ticked, where the
        // ready-made one will do, or the user picked another symbol. A symbol that was there and
        // not touched is not replaced by its copy, so merely pressing OK reports no change.
        element_->setSymbol(frame_->symbol().get());
        changed = true;
    }
    return changed;
}
