/*
 * Edits how one map is kept in its frame record: at a fixed scale or extent, clipped by mask
 * rings, and with a full extent of its own. Activate builds the controls and loads them from the
 * frame; toggles and extent choices only mark the page dirty; Apply looks the frame up again,
 * checks the input and writes it back. OnSelectShape differs, as it stores its rings in the frame
 * as soon as its dialog closes with OK. FixedScale carries the mode in its sign: above 0 it is a
 * scale such as 25000, below 0 the extent in FixedEnvelope counts, and 0 keeps neither.
 */
#include "panes/CMapPropDisplay.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/CKvDialog.h"
#include "common/strings/LocalizedStrings.h"
#include "common/values/Rounding.h"
#include "document/CKestrava3View.h"
#include "document/CScaleCombo2.h"
#include "panes/CDlgSelectExtent.h"
#include "panes/MapPropFrame.h"
#include "panes/MaskRings.h"
#include "panes/ZConvexHull.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {
constexpr int kDisplayTemplateId = 3800;

void showMessage(const QString& text, QWidget* parent)
{
    kv::framework::UiSeam::messageBox(text, QString(), kv::framework::MB_OK, parent);
}

void showRingError(QWidget* parent) { showMessage(QStringLiteral("Check Points Area Error"), parent); }

// An option and its control on each of two rows.
void twoRows(QGridLayout* grid, QWidget* first, QWidget* firstControl, QWidget* second, QWidget* secondControl)
{
    grid->addWidget(first, 0, 0);
    grid->addWidget(firstControl, 0, 1);
    grid->addWidget(second, 1, 0);
    grid->addWidget(secondControl, 1, 1);
}

// Gives the frame an envelope of its own, so that it never shares an object with the page or the
// dialog. Null stays null.
ComPtr<IEnvelope> copyOf(IEnvelope* e) { return e ? e->clone().query<IEnvelope>() : ComPtr<IEnvelope>(); }
}  // namespace

QString CMapPropDisplay::Title() const { return LoadLocalizedStringWithDefault(IDS_DISPLAY, QStringLiteral("Display")); }

void CMapPropDisplay::Activate(QWidget* parent, const QRect&, bool)
{
    parent_ = parent;
    MapPropFrame found = FindMapPropFrame(map, false);
    isActiveMap = found.isActiveMap;
    CMapFrameData* f = found.frame;

    auto named = [](QWidget* w, int id, const char* name) {
        kv::framework::setControlId(w, id);
        w->setObjectName(QString::fromLatin1(name));
    };
    auto* layout = new QVBoxLayout(parent);
    keepExtent_ = new QCheckBox(QStringLiteral("&Keep Extent"), parent);
    named(keepExtent_, 3801, "keepExtent");
    auto* keepGroup = new QGroupBox(parent);
    auto* keep = new QGridLayout(keepGroup);
    fixedScale_ = new QRadioButton(QStringLiteral("Fixed &scale"), keepGroup);
    named(fixedScale_, 3802, "fixedScale");
    scaleBox_ = new CScaleCombo2(keepGroup);
    named(scaleBox_, 1004, "fixedScaleBox");
    scaleBox_->mapView = found.view;
    scaleBox_->noSpecialEntries = true;
    fixedExtent_ = new QRadioButton(QStringLiteral("Fixed &extent"), keepGroup);
    named(fixedExtent_, 3803, "fixedExtent");
    fixedExtentButton_ = new QPushButton(QStringLiteral("Select Extent..."), keepGroup);
    named(fixedExtentButton_, 3804, "selectFixedExtent");
    twoRows(keep, fixedScale_, scaleBox_, fixedExtent_, fixedExtentButton_);
    layout->addWidget(keepExtent_);
    layout->addWidget(keepGroup);

    auto* other = new QGridLayout;
    clip_ = new QCheckBox(QStringLiteral("Clip &display to extent or shape"), parent);
    named(clip_, 3805, "clipDisplay");
    shapeButton_ = new QPushButton(QStringLiteral("Select Shape..."), parent);
    named(shapeButton_, 3807, "selectShape");
    defineFull_ = new QCheckBox(QStringLiteral("Define extent for &full extent command"), parent);
    named(defineFull_, 3806, "defineFullExtent");
    fullExtentButton_ = new QPushButton(QStringLiteral("Select Extent..."), parent);
    named(fullExtentButton_, 3808, "selectFullExtent");
    twoRows(other, clip_, shapeButton_, defineFull_, fullExtentButton_);
    layout->addLayout(other);
    layout->addStretch(1);

    // The scale box: the kept scale, else the current one where the map's
    // unit is known, else none.
    double shown = 0;
    if (f && f->FixedScale > 0) {
        shown = f->FixedScale;
    } else if (f && f->GetMapUnit() != 0 && found.transformation) {
        const double ratio = found.transformation->scaleRatio();
        // A ratio of 0.00004 shows as 25000. A ratio of 4 gives 0.25, which rounds to 0 and is
        // lifted to 1 below, because 0 in the box would mean no scale.
        const int64_t n = ratio > 0 ? RoundToInt64(1.0 / ratio) : 1;
        shown = double(std::max<int64_t>(n, 1));
    }
    scaleBox_->SetScale(shown);
    // Both a positive and a negative FixedScale tick the box. The sign then picks the radio
    // button, with fixed scale as the choice when nothing is kept.
    keepExtent_->setChecked(f && f->FixedScale != 0);
    fixedScale_->setChecked(true);
    if (f && f->FixedScale < 0) {
        fixedExtent_->setChecked(true);
        chosenFixedExtent = f->FixedEnvelope;
    }
    clip_->setChecked(f && f->Mask);
    // The page holds the frame's own envelope here, not a copy, and the opened pair below
    // remembers it so that Apply can tell whether the user chose another.
    chosenFullExtent = f ? f->UserDefinedFullExtent : ComPtr<IEnvelope>();
    openedFixedExtent_ = chosenFixedExtent;
    openedFullExtent_ = chosenFullExtent;
    defineFull_->setChecked(chosenFullExtent != nullptr);
    updateEnabled();
    // Only the active map's display can be set here.
    parent->setEnabled(isActiveMap);

    // Connected only after the controls have been loaded, so that opening the page does not mark
    // it dirty. The parent is the context object, so the connections end with it.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{keepExtent_, fixedScale_, fixedExtent_, clip_, defineFull_})
        QObject::connect(b, &QAbstractButton::toggled, parent, [this] {
            updateEnabled();
            MarkDirty();
        });
    QObject::connect(scaleBox_, &QComboBox::currentTextChanged, parent, [this] { MarkDirty(); });
    // Each Select Extent button chooses its own extent.
    auto chooses = [this, parent](QPushButton* button, ComPtr<IEnvelope>& chosen) {
        // The captured reference names a member of the page, not a local, so it is still valid
        // when the click comes after Activate has returned.
        QObject::connect(button, &QPushButton::clicked, parent, [this, &chosen] {
            if (ComPtr<IEnvelope> e = selectExtent(chosen.get())) {
                chosen = e;
                MarkDirty();
            }
        });
    };
    chooses(fixedExtentButton_, chosenFixedExtent);
    chooses(fullExtentButton_, chosenFullExtent);
    QObject::connect(shapeButton_, &QPushButton::clicked, parent, [this] { OnSelectShape(); });
    TranslateWindow(parent, kDisplayTemplateId);
}

// A control can be used only while the option above it is on: the scale box, for instance, needs
// both Keep Extent and Fixed scale. It runs once on opening and again at each toggle.
void CMapPropDisplay::updateEnabled()
{
    const bool keep = keepExtent_->isChecked();
    fixedScale_->setEnabled(keep);
    fixedExtent_->setEnabled(keep);
    scaleBox_->setEnabled(keep && fixedScale_->isChecked());
    fixedExtentButton_->setEnabled(keep && fixedExtent_->isChecked());
    shapeButton_->setEnabled(clip_->isChecked());
    fullExtentButton_->setEnabled(defineFull_->isChecked());
}

ComPtr<IEnvelope> CMapPropDisplay::selectExtent(IEnvelope* initial)
{
    CDlgSelectExtent dlg(parent_, MainMapView());
    dlg.envelope = initial;
    if (dlg.DoModal() != kv::framework::IDOK) return {};
    // The envelope can be null even after OK, and the click handler then keeps the earlier choice,
    // just as it does on cancel.
    return dlg.envelope;
}

// Builds the rings in local vectors by the mode the dialog ended in, then moves them into the
// frame. It leaves the frame's Mask flag alone, which Apply sets from the check box.
void CMapPropDisplay::OnSelectShape()
{
    MapPropFrame found = FindMapPropFrame(map, true);
    CMapFrameData* f = found.frame;
    if (!f) return;
    CDlgSelectExtent dlg(parent_, found.view);
    dlg.title = LoadLocalizedString(IDS_SELECT_SHAPE);
    if (dlg.DoModal() != kv::framework::IDOK) return;
    // The new rings are gathered first: a choice that gives none leaves the
    // mask as it was. Rings that were made replace the mask at once.
    std::vector<MaskPoint> maskPoints;
    std::vector<int32_t> maskCounts;
    std::vector<WKSPoint> ring;
    switch (dlg.mode) {
    case CDlgSelectExtent::kFeatureOutline: {
        ComPtr<ISpatialReference> sr = found.transformation ? found.transformation->spatialReference() : nullptr;
        // The first shape decides for the whole choice: if it has a dimension above 0, every shape
        // gives its own rings, otherwise all are taken as points. Both ways project the shapes
        // into the map's system first.
        if (!dlg.shapes.empty() && dlg.shapes.front()->dimension() != 0) {
            for (const auto& shape : dlg.shapes)
                AppendShapeMaskRings(shape->project(sr.get()).get(), false, maskPoints, maskCounts);
            break;
        }
        // Points: their hull is the one ring.
        std::vector<WKSPoint> points;
        for (const auto& shape : dlg.shapes) {
            // Reading xy[0] and xy[1] needs at least one vertex, so a shape without a buffer or
            // without vertices is left out of the hull.
            auto access = shape->project(sr.get()).query<IGeometryBuffer>();
            if (access && access->buffer().vertexCount() > 0)
                points.push_back({access->buffer().xy[0], access->buffer().xy[1]});
        }
        ZConvexHull().ComputeHull(points, ring);
        // A hull that is refused adds nothing, so the counts stay empty and the error below is
        // shown.
        if (ValidateMaskRing(ring)) AppendMaskRing(ring, maskPoints, maskCounts);
        break;
    }
    case CDlgSelectExtent::kGraphicsOutline:
        for (const auto& shape : dlg.shapes) AppendShapeMaskRings(shape.get(), true, maskPoints, maskCounts);
        break;
    default:
        if (dlg.envelope && EnvelopeMaskRing(dlg.envelope->extent2D(), ring)) AppendMaskRing(ring, maskPoints, maskCounts);
        break;
    }
    if (maskCounts.empty()) {
        showRingError(parent_);
        return;
    }
    // Points and counts are filled as a pair by the append calls, so they must also be replaced as
    // a pair.
    f->MaskPoints = std::move(maskPoints);
    f->MaskPointCounts = std::move(maskCounts);
    MarkDirty();
}

bool CMapPropDisplay::Apply()
{
    // Without controls the page was never opened, so there is nothing to store and the sheet may
    // close.
    if (!keepExtent_) return true;
    MapPropFrame found = FindMapPropFrame(map, true);
    CMapFrameData* f = found.frame;
    ComPtr<IDisplayTransformation> t = found.transformation;
    if (!f || !t) return true;

    // Everything is checked before anything is stored.
    const bool keep = keepExtent_->isChecked();
    const bool byScale = keep && fixedScale_->isChecked() && f->GetMapUnit() != 0;
    const double scale = byScale ? scaleBox_->GetScale() : 0.0;
    // Written as a negated test so that NaN is refused too: each comparison with NaN is false.
    if (byScale && !(scale > 0 && std::isfinite(scale))) {
        showMessage(QStringLiteral("The fixed scale must be a number above 0, such as 1:25,000."), parent_);
        return false;
    }
    std::vector<WKSPoint> extentRing;
    // Clipping was ticked but the frame has no rings yet, so the visible bounds become the ring.
    // It is built here, ahead of the first store, because a refusal must leave the frame as it
    // was.
    const bool newMask = clip_->isChecked() && f->MaskPoints.empty();
    if (newMask && !EnvelopeMaskRing(t->visibleBounds(), extentRing)) {
        showRingError(parent_);
        return false;
    }

    // An extent the user did not replace is read again from the frame. Writing back the one held
    // since opening would undo a change another page has made to it in the meantime, such as a
    // move into a new coordinate system.
    if (chosenFixedExtent && chosenFixedExtent == openedFixedExtent_) chosenFixedExtent = f->FixedEnvelope;
    if (chosenFullExtent && chosenFullExtent == openedFullExtent_) chosenFullExtent = f->UserDefinedFullExtent;
    // The choices now count as opened, so a later Apply on the same page goes by the frame again
    // unless the user picks anew.
    openedFixedExtent_ = chosenFixedExtent;
    openedFullExtent_ = chosenFullExtent;

    bool changed = false;
    if (keep) {
        if (isActiveMap) mapViewSettings().currentToolId = 0;
        if (byScale) {
            f->FixedScale = scale;
            // The frame keeps the denominator and the transformation takes the fraction: 25000 is
            // set as 0.00004.
            t->setScaleRatio(1.0 / scale);
            if (isActiveMap && found.view) found.view->RefreshActiveView(0);
        } else {
            // The negative value marks a kept extent, and Activate reads it back as the Fixed
            // extent choice.
            f->FixedScale = -1;
            // With no extent chosen, the one now visible is kept.
            if (!chosenFixedExtent) chosenFixedExtent = t->visibleExtent();
            f->FixedEnvelope = copyOf(chosenFixedExtent.get());
            if (isActiveMap && found.view) found.view->ZoomToGeometry(f->FixedEnvelope.get(), false);
            // The scale branch has refreshed the view already and leaves this flag alone; here the
            // refresh waits until the mask is stored as well.
            changed = true;
        }
        if (isActiveMap && found.view) found.view->SetCurrentMapTool(nullptr);
    } else {
        f->FixedScale = 0;
        f->FixedEnvelope = nullptr;
    }

    // The comparison has to come before the flag is written below, or a change of clipping would
    // go unseen and the view would not be redrawn.
    if (clip_->isChecked() != f->Mask) changed = true;
    if (clip_->isChecked()) {
        if (newMask) AppendMaskRing(extentRing, f->MaskPoints, f->MaskPointCounts);
        f->Mask = true;
    } else {
        // Unticking discards the rings as well. Ticking again later starts from the visible
        // bounds, unless Select Shape has supplied new rings by then.
        f->MaskPoints.clear();
        f->MaskPointCounts.clear();
        f->Mask = false;
    }

    if (defineFull_->isChecked()) {
        // As with the fixed extent, the visible extent stands in when none was chosen.
        if (!chosenFullExtent) chosenFullExtent = t->visibleExtent();
        f->UserDefinedFullExtent = copyOf(chosenFullExtent.get());
    } else {
        f->UserDefinedFullExtent = nullptr;
    }
    if (found.view) {
        if (changed && isActiveMap) found.view->RefreshActiveView(0);
        // The document counts as modified even when nothing on screen had to be redrawn.
        found.view->SetDocumentModified();
    }
    return true;
}
