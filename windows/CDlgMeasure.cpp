/*
 * Turns measured lengths and areas into text in the chosen units and keeps running sums of them.
 * Results come two ways: the line and area tools report through ShowMeasureResult while the user
 * draws, and ShowFeatureMeasure measures a finished shape itself; both write through setText and
 * share the same sums. Units are held as menu ids and become unit codes when a result is
 * formatted. Ending a tool's measurement can make the tool report again, so ending_ is raised
 * around that call to drop the report.
 */
#include "windows/CDlgMeasure.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "app/CKestrava3App.h"
#include "common/strings/LocalizedStrings.h"
#include "common/values/MapUnitLength.h"
#include "common/values/Units.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/MapViewFollowers.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/MapMeasure.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiResources.h"
#include "platform/framework/UiSeam.h"
#include "platform/framework/WindowMessages.h"
#include "resources/icons/CommandIconNames.h"
#include "resources/ids/Ids.h"
#include "windows/MeasureText.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

constexpr int kMeasureTemplate = 8300;
const QString kLineEnd = QStringLiteral("\r\n");

bool isPathTool(int id) { return id == ID_LINE_MEASUREMENT || id == ID_AREA_MEASUREMENT; }

// What a shape measures: the kind of its last measured part (1 point, 2 line,
// 3 polygon), the length (perimeter) and area of its lines or polygons, or a
// point's coordinates.
struct ShapeMeasures {
    int kind = 0;
    double length = 0, area = 0;
    double x = 0, y = 0, z = 0;
    bool hasZ = false;
};

}  // namespace

// The view becomes the parent, which lets Find discover the window later. The units start as
// metres and square metres, kept as menu ids so that OnChangeUnits can compare them with its menu
// items.
CDlgMeasure::CDlgMeasure(CKestrava3View* view)
    : CKvDialog(kMeasureTemplate, view), view_(view), distanceMenuId_(ID_MEASURE_UNIT_METERS), areaMenuId_(IDS_SQUARE_METERS)
{
    setWindowTitle(tr("Measure"));
    setWindowFlag(Qt::Tool);
    // The desktop's icon when its theme has one, else the program's own drawing.
    auto tool = [this](int id, const char* icon, const char* own, uint32_t tip, bool checkable) {
        auto* b = new QToolButton(this);
        kv::framework::setControlId(b, id);
        b->setIcon(QIcon::fromTheme(QLatin1String(icon), QIcon(kv::icons::ownIconPath(QLatin1String(own)))));
        b->setToolTip(LoadLocalizedString(tip));
        b->setCheckable(checkable);
        b->setAutoRaise(true);
        if (b->icon().isNull()) b->setText(b->toolTip());
        return b;
    };
    showSumButton_ = tool(IDC_MEASURE_SHOW_SUM, "mathmode", "measure-sum", IDS_SHOW_SUM, true);
    unitsButton_ = tool(IDC_MEASURE_UNITS, "configure", "measure-units", IDS_CHANGE_UNITS, false);
    snapButton_ = tool(IDC_MEASURE_SNAP, "snap-nodes-cusp", "measure-snap", IDS_SNAP_TO_FEATURES, true);
    clearButton_ = tool(IDC_MEASURE_CLEAR, "edit-clear-all", "measure-clear", IDS_CLEAR_RESULTS, false);
    edit_ = new QPlainTextEdit(this);
    kv::framework::setControlId(edit_, IDC_MEASURE_RESULTS);
    edit_->setReadOnly(true);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* buttons = new QVBoxLayout;
    for (QToolButton* b : {showSumButton_, unitsButton_, snapButton_, clearButton_}) buttons->addWidget(b);
    buttons->addStretch(1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->addLayout(buttons);
    row->addWidget(edit_, 1);
    // Wide enough for a long result beside the buttons, which show their
    // names where the desktop has no icons for them.
    int buttonsWidth = 0;
    for (QToolButton* b : {showSumButton_, unitsButton_, snapButton_, clearButton_})
        buttonsWidth = std::max(buttonsWidth, b->sizeHint().width());
    const QFontMetrics fm = edit_->fontMetrics();
    resize(buttonsWidth + fm.horizontalAdvance(QStringLiteral("Sum Perimeter: 12,345,678.123456 Square Kilometers")) + 40,
           fm.lineSpacing() * 6 + 16);

    // clicked is not emitted by setChecked, so the handlers can set the state of their own buttons
    // without being called again.
    connect(showSumButton_, &QToolButton::clicked, this, &CDlgMeasure::OnShowSum);
    connect(unitsButton_, &QToolButton::clicked, this, &CDlgMeasure::OnChangeUnits);
    connect(snapButton_, &QToolButton::clicked, this, &CDlgMeasure::OnSnapToFeatures);
    connect(clearButton_, &QToolButton::clicked, this, &CDlgMeasure::OnClearResults);
}

// Searches the view's direct children by type, so no separate pointer to the window has to be
// kept. Null when none was made yet.
CDlgMeasure* CDlgMeasure::Find(CKestrava3View* view)
{
    return view ? view->findChild<CDlgMeasure*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

CDlgMeasure* CDlgMeasure::Show(CKestrava3View* view)
{
    if (!view) return nullptr;
    CDlgMeasure* dialog = Find(view);
    // The follower is registered once, with the creation; a window that was merely hidden is
    // reused with its sums, text and units.
    if (!dialog) {
        dialog = new CDlgMeasure(view);
        // A change of the active map frame ends the measurement.
        view->followers().follow(dialog, MapViewFollowers::ActiveMap);
    }
    if (!dialog->isVisible()) {
        dialog->Create(view);
        dialog->raise();
    }
    return dialog;
}

QToolButton* CDlgMeasure::button(int id) const { return kv::framework::findControlAs<QToolButton>(this, id); }

bool CDlgMeasure::OnInitDialog()
{
    if (!CKvDialog::OnInitDialog()) return false;
    snapButton_->setChecked(mapViewSettings().measureSnapping);
    // Beside the map's top right corner, clear of the tool bars.
    if (QWidget* map = view_ ? view_.data() : nullptr; map && map->isVisible()) {
        // Screen coordinates: with the corner at x 1000 and a window 300 wide, the left edge goes
        // to 1000 - 300 - 24 = 676.
        const QPoint corner = map->mapToGlobal(QPoint(map->width(), 0));
        move(corner.x() - width() - 24, corner.y() + 24);
    }
    return true;
}

bool CDlgMeasure::mapInDecimalDegrees() const
{
    CKestrava3Doc* doc = view_ ? view_->document() : nullptr;
    return doc && doc->GetActiveMapUnit() == kUnitDecimalDegrees;
}

bool CDlgMeasure::displayHasSystem() const
{
    auto t = view_ ? view_->displayTransformation() : ComPtr<IDisplayTransformation>();
    return t && t->spatialReference();
}

double CDlgMeasure::documentMetersPerMapUnit() const
{
    CKestrava3Doc* doc = view_ ? view_->document() : nullptr;
    return doc ? doc->KnownMetersPerMapUnit() : 0.0;
}

int CDlgMeasure::distanceUnit() const { return DistanceUnitOfMenuId(distanceMenuId_); }

// The chosen menu id is kept while the map is in degrees, so the earlier area unit returns with a
// map in other units.
int CDlgMeasure::areaUnit() const { return mapInDecimalDegrees() ? kAreaUnknown : AreaUnitOfMenuId(areaMenuId_); }

// text_ keeps the CR LF form for resultText. The edit box gets plain line feeds; replace works in
// place, hence the temporary copy.
void CDlgMeasure::setText(const QString& text)
{
    text_ = text;
    edit_->setPlainText(QString(text).replace(kLineEnd, QStringLiteral("\n")));
}

// Formats one report of the current tool and, when it is finished and sums are on, adds it to
// them. The tool is read from the settings, so with any other tool current nothing is shown or
// added.
void CDlgMeasure::ShowMeasureResult(double segment, double total, double area, bool finished)
{
    // The tool's answer to the end of its measurement that the window asked for.
    if (ending_) return;
    // The sums add the tools' own values (metres, or map units without a
    // coordinate system) and are converted as they are shown, so that a sum
    // stays right when the units change between two results.
    const double meters = displayHasSystem() ? 1.0 : documentMetersPerMapUnit();
    const int unit = distanceUnit(), areaCode = areaUnit();
    // v is a copy that the conversion overwrites; the raw value stays available for the sums.
    auto length = [&](double v) {
        ConvertLengthUnits(meters, unit, v);
        return MeasureNumberText(v);
    };
    // An area scales with the square of the length factor: at 0.3048 metres per map unit, one
    // square map unit is 0.3048 * 0.3048 = 0.09290304 square metres.
    auto areaNumber = [&](double v) {
        ConvertAreaUnits(meters * meters, areaCode, v);
        return MeasureNumberText(v);
    };
    const QString unitText = QLatin1Char(' ') + GetUnitName(unit);
    const QString areaText = QLatin1Char(' ') + GetAreaUnitName(areaCode);
    const QString segmentLabel = LoadLocalizedString(IDS_SEGMENT), lengthLabel = LoadLocalizedString(IDS_LENGTH_LABEL),
                  perimeterLabel = LoadLocalizedString(IDS_PERIMETER), areaLabel = LoadLocalizedString(IDS_AREA),
                  sumLabel = LoadLocalizedString(IDS_SUM);
    const int tool = mapViewSettings().currentToolId;
    QString text;
    if (tool == ID_LINE_MEASUREMENT)
        text = segmentLabel + length(segment) + unitText + kLineEnd + lengthLabel + length(total) + unitText;
    else if (tool == ID_AREA_MEASUREMENT)
        text = segmentLabel + length(segment) + unitText + kLineEnd + perimeterLabel + length(total) + unitText + kLineEnd +
               areaLabel + areaNumber(area) + areaText;
    else
        return;
    // A line still being drawn shows what the sums would become.
    double lengthSum = lengthSum_ + total, areaSum = areaSum_ + area;
    // An unfinished result leaves the sums alone. With lengthSum_ at 100 and a line of 20 being
    // drawn, the sum shows 120 while lengthSum_ stays 100; finishing the line at 25 makes it 125.
    if (finished) {
        lastLength_ = total;
        lastArea_ = area;
    }
    if (showSum_) {
        if (finished) {
            lengthSum_ += lastLength_;
            areaSum_ += lastArea_;
            lengthSum = lengthSum_;
            areaSum = areaSum_;
        }
        text += kLineEnd;
        if (tool == ID_LINE_MEASUREMENT) text += sumLabel + lengthLabel + length(lengthSum) + unitText;
        else
            text += sumLabel + perimeterLabel + length(lengthSum) + unitText + kLineEnd + sumLabel + areaLabel +
                    areaNumber(areaSum) + areaText;
    }
    setText(text);
}

// Projects the shape to the display's system when both systems are known, flattens it into parts
// and paths, adds up their lengths and areas, then shows and sums them like a finished result. A
// null shape, or one that cannot be put in the buffer, leaves the window as it is.
void CDlgMeasure::ShowFeatureMeasure(IGeometry* geometry)
{
    if (!geometry) return;
    ComPtr<IGeometry> shape(geometry);
    auto t = view_ ? view_->displayTransformation() : ComPtr<IDisplayTransformation>();
    ComPtr<ISpatialReference> displaySr = t ? t->spatialReference() : ComPtr<ISpatialReference>();
    const ComPtr<ISpatialReference> ownSr = geometry->spatialReference();
    if (displaySr && ownSr) {
        ComPtr<IGeometry> projected;
        try {
            projected = geometry->project(displaySr.get());
        } catch (const std::exception&) {
            // Measured where it lies.
        }
        if (projected && !projected->isEmpty()) shape = projected;
    }
    const ComPtr<ISpatialReference> shapeSr = shape->spatialReference();
    // The system has to match the coordinates that are measured, so the shape's own comes first
    // and the display's stands in for a shape without one. It is null when neither is known.
    ISpatialReference* system = shapeSr ? shapeSr.get() : displaySr.get();
    // Lengths and areas in metres on the shape's system (on the ellipsoid when
    // it is geographic); coordinates in its units.
    const kv::engine::MapMeasure measure(system);
    kv::engine::GeometryBuffer buffer;
    if (!kv::engine::geometryToBuffer(shape.get(), buffer)) return;

    ShapeMeasures m;
    std::vector<WKSPoint> ring;
    for (size_t part = 0; part < buffer.partCount(); ++part) {
        const auto type = buffer.partType[part];
        if (type == kv::engine::GeometryType::Point) {
            // A point neither clears nor adds to the sums, but with kind_ now 1 the next line or
            // polygon clears them.
            kind_ = 1;
            const uint32_t v = buffer.pathBegin(buffer.partBegin(part));
            // xy holds x and y in turn, so vertex 3 is at xy[6] and xy[7].
            m.x = buffer.xy[2 * v];
            m.y = buffer.xy[2 * v + 1];
            m.hasZ = buffer.hasZ && v < buffer.z.size();
            m.z = m.hasZ ? buffer.z[v] : 0;
            // A collection stops at its first point.
            break;
        }
        const bool polygon = type == kv::engine::GeometryType::Polygon;
        // kind_ outlives the call. A change of kind starts the sums at zero, so that lengths do
        // not run on into perimeters: with sums on, a polygon of perimeter 40 after a line of 100
        // shows a sum of 40, not 140.
        if (kind_ != (polygon ? 3 : 2)) clearResults();
        kind_ = polygon ? 3 : 2;
        for (uint32_t path = buffer.partBegin(part); path < buffer.partEnd(part); ++path) {
            ring.clear();
            for (uint32_t v = buffer.pathBegin(path); v < buffer.pathEnd(path); ++v)
                ring.push_back({buffer.xy[2 * v], buffer.xy[2 * v + 1]});
            // For a polygon this covers the holes too, so their outlines count in the perimeter.
            m.length += measure.pathLength(ring.data(), ring.size());
            if (!polygon) continue;
            // The first ring bounds the polygon, the others are its holes.
            const double a = measure.ringArea(ring.data(), ring.size());
            // If ringArea gives 100 for the outer ring and 10 for a hole, the area is 90. The test
            // is made per part, so the first ring of a second polygon part is added as well.
            m.area += path == buffer.partBegin(part) ? a : -a;
        }
    }

    const int unit = distanceUnit(), areaCode = areaUnit();
    const QString unitText = QLatin1Char(' ') + GetUnitName(unit);
    const QString areaText = QLatin1Char(' ') + GetAreaUnitName(areaCode);
    const QString areaLabel = LoadLocalizedString(IDS_AREA), sumLabel = LoadLocalizedString(IDS_SUM);
    QString text;
    if (kind_ == 1) {
        // Coordinates in the units of their system.
        const double perUnit = GetMetersPerMapUnit(system);
        for (double* value : {&m.x, &m.y, &m.z}) ConvertLengthUnits(perUnit, unit, *value);
        text = QStringLiteral("X: ") + MeasureNumberText(m.x) + unitText + kLineEnd + QStringLiteral("Y: ") +
               MeasureNumberText(m.y) + unitText;
        if (m.hasZ) text += kLineEnd + QStringLiteral("Z: ") + MeasureNumberText(m.z) + unitText;
        setText(text);
        return;
    }
    // The measure gives metres when there is a system, else map units taken as
    // metres; the sums keep metres and are converted as they are shown.
    auto length = [&](double v) {
        ConvertLengthUnits(1.0, unit, v);
        return MeasureNumberText(v);
    };
    auto areaNumber = [&](double v) {
        ConvertAreaUnits(1.0, areaCode, v);
        return MeasureNumberText(v);
    };
    const QString label = LoadLocalizedString(kind_ == 3 ? IDS_PERIMETER : IDS_LENGTH_LABEL);
    text = label + length(m.length) + unitText + kLineEnd;
    if (kind_ == 3) text += areaLabel + areaNumber(m.area) + areaText + kLineEnd;
    lastLength_ = m.length;
    lastArea_ = m.area;
    if (showSum_) {
        // The text already ends with a line end, so this one leaves an empty line before the sums.
        text += kLineEnd;
        lengthSum_ += lastLength_;
        areaSum_ += lastArea_;
        text += sumLabel + label + length(lengthSum_) + unitText + kLineEnd;
        if (kind_ == 3) text += sumLabel + areaLabel + areaNumber(areaSum_) + areaText;
    }
    setText(text);
}

// Keeps kind_, the units and the sum switch. ShowFeatureMeasure also calls this halfway through a
// result and writes its text afterwards.
void CDlgMeasure::clearResults()
{
    lengthSum_ = areaSum_ = 0;
    setText({});
}

// The sums restart at each switch, on or off, so results shown before they were turned on do not
// enter them. Setting the button from showSum_ keeps the two in step when no click caused the
// call.
void CDlgMeasure::OnShowSum()
{
    showSum_ = !showSum_;
    showSumButton_->setChecked(showSum_);
    lengthSum_ = areaSum_ = 0;
}

void CDlgMeasure::OnChangeUnits()
{
    QMenu menu(this);
    const bool degrees = mapInDecimalDegrees();
    kv::framework::MenuResource resource;
    if (CKestrava3App* app = CKestrava3App::theApp()) resource = app->LoadMenu(IDR_MEASURE_UNITS_MENU);
    // The menu's first pop-up holds the two unit menus.
    const std::vector<kv::framework::MenuItem>* items = &resource.items;
    if (items->size() == 1 && items->front().popup) items = &items->front().children;
    for (const kv::framework::MenuItem& sub : *items) {
        if (!sub.popup) continue;
        QMenu* submenu = menu.addMenu(sub.text);
        bool areas = false;
        for (const kv::framework::MenuItem& item : sub.children) {
            if (item.separator) {
                submenu->addSeparator();
                continue;
            }
            QAction* a = submenu->addAction(item.text);
            a->setData(item.id);
            a->setCheckable(true);
            // One area item is enough to mark the whole submenu as the area menu.
            areas = areas || AreaUnitOfMenuId(item.id) != kAreaUnknown;
            a->setChecked(item.id == distanceMenuId_ || item.id == areaMenuId_);
        }
        // Areas have no unit on a map in decimal degrees.
        if (areas && degrees) submenu->menuAction()->setEnabled(false);
    }
    QAction* chosen = kv::framework::UiSeam::popupMenu(menu, unitsButton_->mapToGlobal(unitsButton_->rect().topRight()));
    if (!chosen) return;
    // The id is told apart by which lookup knows it; one known to neither changes no unit.
    const int id = chosen->data().toInt();
    // The results shown stay as they are until the next one.
    if (DistanceUnitOfMenuId(id) != kUnitUnknown) distanceMenuId_ = id;
    else if (AreaUnitOfMenuId(id) != kAreaUnknown)
        areaMenuId_ = id;
}

// The choice is kept in the shared map view settings, from which OnInitDialog sets the button
// again.
void CDlgMeasure::OnSnapToFeatures()
{
    auto& settings = mapViewSettings();
    settings.measureSnapping = !settings.measureSnapping;
    snapButton_->setChecked(settings.measureSnapping);
    if (view_) view_->ApplyMeasureToggle();
}

// Ends the drawing by giving the current tool a double click. Does nothing without a view or when
// the current tool is not one of the two path tools.
void CDlgMeasure::endToolMeasurement()
{
    const int id = mapViewSettings().currentToolId;
    if (!view_ || !isPathTool(id)) return;
    auto tool = view_->builtInTool(id).query<ITool>();
    if (!tool) return;
    // ShowMeasureResult returns at once while this is set, so the ended line neither shows nor
    // enters the sums.
    ending_ = true;
    try {
        tool->doubleClick();
    } catch (...) {
        // Lowered on a throw as well; left set, it would silence the results of later
        // measurements.
        ending_ = false;
        throw;
    }
    ending_ = false;
}

// The line being drawn is ended too. Its closing report is dropped, so the window stays empty.
void CDlgMeasure::OnClearResults()
{
    clearResults();
    endToolMeasurement();
}

// Names the base class's OnCancel, because the virtual one leads back here and would recurse
// without end. Sums and text are not cleared.
void CDlgMeasure::CancelMeasuring()
{
    endToolMeasurement();
    CKvDialog::OnCancel();
}

void CDlgMeasure::OnCancel() { CancelMeasuring(); }

// Receives the change of active map that Show subscribed to. A hidden window is not cancelled
// again, but the message still counts as handled.
bool CDlgMeasure::event(QEvent* e)
{
    if (kv::framework::windowMessageOf(e) == kv::framework::WM_KV_ACTIVE_MAP_CHANGED) {
        if (isVisible()) CancelMeasuring();
        return true;
    }
    return CKvDialog::event(e);
}
