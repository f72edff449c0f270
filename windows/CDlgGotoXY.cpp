/*
 * Reads a typed coordinate pair and pans to it, flashes it or puts a marker there. ReadPlace
 * parses the two boxes in the current notation, and RecordPlace converts between degrees and the
 * map's system, so the commands work with map coordinates. Each recorded place goes into four
 * parallel histories, x and y in map units and in degrees, which must grow together because one
 * index addresses them all. The recent menu fills the boxes from the pair that suits the notation,
 * and a change of notation empties them.
 */
#include "windows/CDlgGotoXY.h"

#include <QAbstractButton>
#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QToolButton>

#include "common/strings/LocalizedStrings.h"
#include "common/values/Units.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/MapViewFollowers.h"
#include "document/CMapFrameData.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "platform/framework/WindowMessages.h"
#include "resources/ids/Ids.h"
#include "windows/CoordinateParsing.h"

using kv::com::ComPtr;
using namespace kv::windows;

namespace {

constexpr int kGotoXYTemplate = 3500;
// Menu entries carry this base plus the history index, so 7002 stands for index 2.
constexpr int kFirstHistoryCommand = 7000;
// The geographic system of the degree histories: WGS 84 in degrees.
constexpr int kGeographicCode = 124;

QString notationName(int notation)
{
    switch (notation) {
    case kNotationMapUnits: return GetUnitName(0);
    case kNotationDecimalDegrees: return LoadLocalizedString(kv::ids::IDS_DECIMAL_DEGREES);
    case kNotationDegreesMinutes: return LoadLocalizedString(kv::ids::IDS_DEGREES_DECIMAL_MINUTES);
    default: return LoadLocalizedString(kv::ids::IDS_DEGREES_MINUTES_SECONDS);
    }
}

}  // namespace

CDlgGotoXY::CDlgGotoXY(CKestrava3View* view) : CKvDialog(kGotoXYTemplate, view), view_(view)
{
    setWindowTitle(tr("Go To X, Y"));
    setWindowFlag(Qt::Tool);
    xLabel_ = new QLabel(this);
    yLabel_ = new QLabel(this);
    xEdit_ = new QLineEdit(this);
    yEdit_ = new QLineEdit(this);
    kv::framework::setControlId(xLabel_, 1078);
    kv::framework::setControlId(xEdit_, 1161);
    kv::framework::setControlId(yLabel_, 1079);
    kv::framework::setControlId(yEdit_, 1162);
    auto tool = [this](int id, const char* icon, uint32_t tip) {
        auto* b = new QToolButton(this);
        kv::framework::setControlId(b, id);
        b->setIcon(QIcon::fromTheme(QLatin1String(icon)));
        b->setToolTip(LoadLocalizedString(tip));
        b->setAutoRaise(true);
        return b;
    };
    panTo_ = tool(1074, "transform-move", kv::ids::IDS_PAN_TO);
    flash_ = tool(1075, "flashlight-on", kv::ids::IDS_FLASH);
    if (flash_->icon().isNull()) flash_->setIcon(QIcon::fromTheme(QStringLiteral("games-hint")));
    addMarker_ = tool(1297, "mark-location", kv::ids::IDS_ADD_MARKER);
    recent_ = tool(1076, "document-open-recent", kv::ids::IDS_RECENT_QUERY);
    units_ = tool(1138, "configure", kv::ids::IDS_CHANGE_UNITS);
    // A theme without the icon would leave a blank button, so the tip serves as its text.
    for (QToolButton* b : {panTo_, flash_, addMarker_, recent_, units_})
        if (b->icon().isNull()) b->setText(b->toolTip());

    auto* row = new QHBoxLayout(this);
    row->addWidget(xLabel_);
    row->addWidget(xEdit_, 1);
    row->addWidget(yLabel_);
    row->addWidget(yEdit_, 1);
    for (QToolButton* b : {panTo_, flash_, addMarker_, recent_, units_}) row->addWidget(b);
    // Measured from a long sample in the box's own font, so a full degrees, minutes and seconds
    // value fits.
    for (QLineEdit* edit : {xEdit_, yEdit_}) edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-179 59 59.999 W")) + 12);
    adjustSize();

    connect(panTo_, &QToolButton::clicked, this, &CDlgGotoXY::OnPanTo);
    connect(flash_, &QToolButton::clicked, this, &CDlgGotoXY::OnFlash);
    connect(addMarker_, &QToolButton::clicked, this, &CDlgGotoXY::OnAddMarker);
    connect(recent_, &QToolButton::clicked, this, &CDlgGotoXY::OnRecentQuery);
    connect(units_, &QToolButton::clicked, this, &CDlgGotoXY::OnChangeUnits);
}

CDlgGotoXY* CDlgGotoXY::Show(CKestrava3View* view)
{
    if (!view) return nullptr;
    // The dialog is a direct child of its view, so this search finds the one made earlier and each
    // view keeps its own.
    auto* dialog = view->findChild<CDlgGotoXY*>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog) {
        dialog = new CDlgGotoXY(view);
        // The caption names the map unit, which follows the active map.
        view->followers().follow(dialog, MapViewFollowers::ActiveMap);
    }
    dialog->Create(view);
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

QToolButton* CDlgGotoXY::button(int id) const { return kv::framework::findControlAs<QToolButton>(this, id); }

bool CDlgGotoXY::OnInitDialog()
{
    if (!CKvDialog::OnInitDialog()) return false;
    // Saved before SetUnit, because UpdateCaption builds the title from it as the plain caption
    // followed by the unit in brackets.
    caption_ = windowTitle();
    SetUnit(kNotationDecimalDegrees);
    recent_->setEnabled(false);
    // Right edge at the main window's right edge, top 1.3 heights above its bottom.
    if (QWidget* top = view_ ? view_->window() : nullptr) {
        const QRect frame = top->frameGeometry();
        const QSize size = sizeHint();
        // With a hinted height of 40 the top edge lies 52 pixels above the frame's bottom.
        move(frame.right() - size.width(), frame.bottom() - int(1.3 * size.height()));
    }
    return true;
}

int CDlgGotoXY::mapUnitCode() const
{
    CKestrava3Doc* doc = view_ ? view_->document() : nullptr;
    return doc ? doc->GetActiveMapUnit() : 0;
}

// Decides whether a pan is refused. No view counts as fixed and refuses it, while a failed frame
// lookup counts as free and lets the pan be tried. A positive fixed scale does not refuse it.
bool CDlgGotoXY::activeExtentFixed() const
{
    if (!view_) return true;
    CMapFrameData* frame = nullptr;
    try {
        frame = view_->GetMapFrame(-99);
    } catch (const std::exception&) {
        return false;
    }
    return frame && frame->FixedScale == -1;
}

void CDlgGotoXY::SetUnit(int notation)
{
    // Choosing the current notation again returns here, so the typed text is kept.
    if (notation == unit_) return;
    unit_ = notation;
    UpdateLabels();
}

void CDlgGotoXY::UpdateLabels()
{
    const bool degrees = IsDegreeNotation(unit_);
    xLabel_->setText(degrees ? LoadLocalizedStringWithDefault(3501, QStringLiteral("Long:"))
                             : LoadLocalizedStringWithDefault(3503, QStringLiteral("X:")));
    yLabel_->setText(degrees ? LoadLocalizedStringWithDefault(3502, QStringLiteral("Lat:"))
                             : LoadLocalizedStringWithDefault(3504, QStringLiteral("Y:")));
    // Text typed in the old notation could be read as another place in the new one, so both boxes
    // start empty.
    xEdit_->clear();
    yEdit_->clear();
    xEdit_->setFocus();
    UpdateCaption();
}

void CDlgGotoXY::UpdateCaption()
{
    // The map-unit notation is named after the active map's own unit, so this title changes with
    // the map.
    const QString name = unit_ == kNotationMapUnits ? GetUnitName(mapUnitCode()) : notationName(unit_);
    setWindowTitle(caption_ + QStringLiteral(" (") + name + QLatin1Char(')'));
}

std::optional<std::pair<double, double>> CDlgGotoXY::ReadPlace()
{
    QString xText = xEdit_->text().trimmed(), yText = yEdit_->text().trimmed();
    // A whole place typed into the first box is read as two.
    if (yText.isEmpty())
        if (auto split = SplitPlaceText(xText)) std::tie(xText, yText) = *split;
    if (xText.isEmpty() || yText.isEmpty()) return {};
    auto x = ParseCoordinate(xText, unit_, Axis::X);
    auto y = ParseCoordinate(yText, unit_, Axis::Y);
    // Both values must parse; otherwise nothing is recorded and the boxes keep their text.
    if (!x || !y) return {};
    // RecordPlace takes these by reference and replaces typed degrees with map coordinates, so the
    // returned pair is no longer what was typed when a conversion took place.
    double px = *x, py = *y;
    RecordPlace(px, py);
    return std::pair{px, py};
}

// Adds the place to the histories and leaves its map coordinates in x and y. Typed map units are
// converted backwards to get the degree pair, typed degrees forwards to get the map pair. Without
// a map system the same numbers go into both.
void CDlgGotoXY::RecordPlace(double& x, double& y)
{
    auto transformer = kv::engine::makeCoordinateTransformer();
    ComPtr<ISpatialReference> mapSystem;
    if (auto t = view_ ? view_->displayTransformation() : ComPtr<IDisplayTransformation>()) mapSystem = t->spatialReference();
    const bool convertible = mapSystem != nullptr;
    if (convertible) {
        transformer->setSource(kv::engine::spatialReferenceFromCode(kGeographicCode).get());
        transformer->setTarget(mapSystem.get());
    }
    if (unit_ == kNotationMapUnits) {
        // Compared with the latest entry alone: A, A gives one entry, but A, B, A gives three.
        if (mapX_.empty() || x != mapX_.back() || y != mapY_.back()) {
            mapX_.push_back(x);
            mapY_.push_back(y);
            double xy[2] = {x, y};
            // A failed conversion may have altered the array, so the typed values are put back.
            if (!convertible || transformer->inverseTransform(1, xy) != 0) xy[0] = x, xy[1] = y;
            degX_.push_back(xy[0]);
            degY_.push_back(xy[1]);
        }
    } else if (!degX_.empty() && x == degX_.back() && y == degY_.back()) {
        // The same degrees as last time reuse the stored map pair, with no second conversion and
        // no new entry.
        x = mapX_.back();
        y = mapY_.back();
    } else {
        degX_.push_back(x);
        degY_.push_back(y);
        // Works on a copy, so the caller's values change only after transform has returned 0.
        double xy[2] = {x, y};
        // A failed conversion keeps the typed values.
        if (convertible && transformer->transform(1, xy) == 0) x = xy[0], y = xy[1];
        mapX_.push_back(x);
        mapY_.push_back(y);
    }
    // Rewrites the boxes from the newest entry in the notation's own format, which also spreads a
    // place typed into the first box over both.
    OnHistoryEntry(historySize() - 1);
    recent_->setEnabled(true);
}

void CDlgGotoXY::OnHistoryEntry(int index)
{
    if (index < 0 || index >= historySize()) return;
    const bool degrees = IsDegreeNotation(unit_);
    xEdit_->setText(CoordinateEditText(degrees ? degX_[index] : mapX_[index], unit_));
    yEdit_->setText(CoordinateEditText(degrees ? degY_[index] : mapY_[index], unit_));
}

void CDlgGotoXY::OnPanTo()
{
    // Tested before ReadPlace, so a refused pan adds nothing to the history.
    if (activeExtentFixed()) return;
    if (auto place = ReadPlace(); place && view_) view_->PanToPoint(place->first, place->second);
}

void CDlgGotoXY::OnFlash()
{
    auto place = ReadPlace();
    if (!place || !view_) return;
    ComPtr<ISpatialReference> system;
    if (auto t = view_->displayTransformation()) system = t->spatialReference();
    // ReadPlace gives map coordinates, so the point is labelled with the map's system and not the
    // geographic one.
    auto point = kv::engine::makePoint(place->first, place->second, system.get());
    view_->FlashLocation(point.get());
}

void CDlgGotoXY::OnAddMarker()
{
    // A marker in the active map's graphics, one step of the map's undo record.
    if (auto place = ReadPlace(); place && view_) view_->AddPointGraphicAt(place->first, place->second);
}

QPoint CDlgGotoXY::menuCorner() const { return mapToGlobal(rect().bottomLeft()); }

void CDlgGotoXY::OnRecentQuery()
{
    QMenu menu(this);
    // Newest first; the index kept in each entry makes the choice independent of the menu's order.
    for (int i = historySize() - 1; i >= 0; --i) {
        const bool degrees = IsDegreeNotation(unit_);
        QAction* item = menu.addAction(PlaceMenuText(degrees ? degX_[i] : mapX_[i], degrees ? degY_[i] : mapY_[i], unit_));
        item->setData(kFirstHistoryCommand + i);
    }
    if (QAction* chosen = kv::framework::UiSeam::popupMenu(menu, menuCorner()))
        OnHistoryEntry(chosen->data().toInt() - kFirstHistoryCommand);
}

void CDlgGotoXY::OnChangeUnits()
{
    QMenu menu(this);
    const int code = mapUnitCode();
    for (int notation : {kNotationMapUnits, kNotationDecimalDegrees, kNotationDegreesMinutes, kNotationDegreesMinutesSeconds}) {
        // A map in decimal degrees has no map-unit notation of its own.
        if (notation == kNotationMapUnits && code == 11) continue;
        QAction* item = menu.addAction(notation == kNotationMapUnits ? GetUnitName(code) : notationName(notation));
        item->setData(notation);
        item->setCheckable(true);
        item->setChecked(notation == unit_);
    }
    if (QAction* chosen = kv::framework::UiSeam::popupMenu(menu, menuCorner())) SetUnit(chosen->data().toInt());
}

void CDlgGotoXY::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter pans from the edit boxes but does nothing while a button has the focus. The return
        // that follows keeps the key from the base dialog in both cases.
        if (!qobject_cast<QAbstractButton*>(focusWidget())) OnPanTo();
        return;
    }
    // Escape leaves the window open.
    if (e->key() == Qt::Key_Escape) return;
    CKvDialog::keyPressEvent(e);
}

void CDlgGotoXY::showEvent(QShowEvent* e)
{
    CKvDialog::showEvent(e);
    // The active map's unit can have changed while the window was hidden.
    UpdateCaption();
    xEdit_->setFocus();
    // With the old text selected, typing replaces it at once.
    xEdit_->selectAll();
}

bool CDlgGotoXY::event(QEvent* e)
{
    if (e->type() == kv::framework::WindowMessageEvent::eventType()) {
        const unsigned message = static_cast<kv::framework::WindowMessageEvent*>(e)->message();
        if (message == kv::framework::WM_KV_MAP_PROPERTIES_CHANGED || message == kv::framework::WM_KV_ACTIVE_MAP_CHANGED) {
            // Either message can bring another map unit. The caption alone follows it; the
            // notation, the boxes and the histories stay as they are.
            UpdateCaption();
            return true;
        }
    }
    return CKvDialog::event(e);
}
