/*
 * Turns one of four choices into a rectangle and a list of shapes. The constructor builds the
 * controls, OnInitDialog fills them from the view's active map and the caller's envelope, and OnOK
 * reads them back into the public members. The envelope serves both ways: OnInitDialog reads it as
 * the starting rectangle and OnOK replaces it with the result. The two outline methods append to
 * shapes and may grow envelope through widen, with a local flag that marks the first usable
 * rectangle. The lists are filled in the order of Choice, so that a list index can be used
 * directly as a choice.
 */
#include "panes/CDlgSelectExtent.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/CNumEdit.h"
#include "common/controls/CLayerComboBox.h"
#include "common/data/FeatureAccess.h"
#include "common/graphics/GraphicElements.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IMapElements.h"
#include "engine/data/SpatialFilter.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/IGeometryOperator.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {
constexpr int kSelectExtentTemplateId = 3900;

// Checks the order of the sides as well as their finiteness: minx 5 with maxx 2 is refused, while
// a single point, with minx equal to maxx, passes.
bool finiteBounds(const WKSEnvelope& b)
{
    return std::isfinite(b.minx) && std::isfinite(b.miny) && std::isfinite(b.maxx) && std::isfinite(b.maxy) &&
           b.minx <= b.maxx && b.miny <= b.maxy;
}

// The shape an outline graphic stands for: a rectangle's outline or the
// geometry element's shape.
ComPtr<IGeometry> outlineShape(IMapElement* element)
{
    // A geometry element answers with its shape, even a null one; other elements fall back on
    // their geometry. The caller has to test the result for null.
    if (auto g = kv::com::query<IGeometryElement>(element)) return g->shape();
    return element->geometry();
}

// Used by the two refusals that tell the user something: typed coordinates in the wrong order and
// no visible graphic. A layer without a feature class refuses silently.
void showEnvelopeError(QWidget* parent)
{
    kv::framework::UiSeam::messageBox(QStringLiteral("Envelope Error."), QString(), kv::framework::MB_OK, parent);
}
}  // namespace

// Builds and wires the controls only. The lists and numbers wait for OnInitDialog, because the
// caller sets title and envelope after construction.
CDlgSelectExtent::CDlgSelectExtent(QWidget* parent, CKestrava3View* view)
    : CKvDialog(kSelectExtentTemplateId, parent), view_(view)
{
    setWindowTitle(QStringLiteral("Select Extent"));
    setObjectName(QStringLiteral("selectExtentDialog"));
    auto radio = [this](int id, const char* text, const char* name) {
        // Qt makes radio buttons with the same parent exclusive, so checking one clears the other
        // three. OnOK and UpdateControls rely on this.
        auto* r = new QRadioButton(QString::fromUtf8(text), this);
        kv::framework::setControlId(r, id);
        r->setObjectName(QString::fromLatin1(name));
        // The signal also comes from the button being switched off; the test lets one switch cause
        // one update. No button is checked before OnInitDialog, so the lists and edits that
        // UpdateControls touches exist by then.
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) UpdateControls();
        });
        return r;
    };
    auto label = [this](int id, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        kv::framework::setControlId(l, id);
        return l;
    };
    auto edit = [this](int id, const char* name) {
        auto* e = new CNumEdit(this);
        // Map coordinates west of or below the origin are negative.
        e->allowSign = true;
        kv::framework::setControlId(e, id);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    displayRadio_ = radio(3901, "Current &display extent", "displayExtent");
    featuresRadio_ = radio(3902, "Outline of &features", "featureOutline");
    graphicsRadio_ = radio(3905, "Outline of &graphics", "graphicsOutline");
    customRadio_ = radio(3907, "&Custom", "customExtent");
    layerList_ = new CLayerComboBox(this);
    kv::framework::setControlId(layerList_, 1010);
    layerList_->setObjectName(QStringLiteral("layerList"));
    featureChoice_ = new QComboBox(this);
    kv::framework::setControlId(featureChoice_, 1011);
    featureChoice_->setObjectName(QStringLiteral("featureChoice"));
    graphicsChoice_ = new QComboBox(this);
    kv::framework::setControlId(graphicsChoice_, 1012);
    graphicsChoice_->setObjectName(QStringLiteral("graphicsChoice"));
    topEdit_ = edit(1013, "topEdit");
    leftEdit_ = edit(1017, "leftEdit");
    rightEdit_ = edit(1015, "rightEdit");
    bottomEdit_ = edit(1016, "bottomEdit");
    // Qt sends activated for a choice by the user, not for setCurrentIndex, which is why
    // OnInitDialog calls OnLayerChanged itself.
    connect(layerList_, QOverload<int>::of(&QComboBox::activated), this, [this](int) { OnLayerChanged(); });

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(displayRadio_, row++, 0, 1, 4);
    grid->addWidget(featuresRadio_, row++, 0, 1, 4);
    // The row number advances with the last widget of a line, so a label and its list share a row,
    // as the left and right edits do further down.
    grid->addWidget(label(3903, "Layer:"), row, 1);
    grid->addWidget(layerList_, row++, 2, 1, 2);
    grid->addWidget(label(3904, "Features:"), row, 1);
    grid->addWidget(featureChoice_, row++, 2, 1, 2);
    grid->addWidget(graphicsRadio_, row++, 0, 1, 4);
    grid->addWidget(label(3906, "Graphics:"), row, 1);
    grid->addWidget(graphicsChoice_, row++, 2, 1, 2);
    grid->addWidget(customRadio_, row++, 0, 1, 4);
    // Top above, left and right beside, bottom below: the rectangle's sides.
    grid->addWidget(topEdit_, row++, 2);
    grid->addWidget(leftEdit_, row, 1);
    grid->addWidget(rightEdit_, row++, 3);
    grid->addWidget(bottomEdit_, row++, 2);
    // The radio buttons span all four columns, so this empty first column indents the labels and
    // lists beneath them.
    grid->setColumnMinimumWidth(0, 16);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    kv::framework::setControlId(box->button(QDialogButtonBox::Ok), 1);
    kv::framework::setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgSelectExtent::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgSelectExtent::reject);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addWidget(box);
}

// A rectangle element passes by its interface alone, without a look at its shape. A geometry
// element must hold a polygon or multipolygon, so one that holds a line or a point is left out, as
// is one without a shape.
bool CDlgSelectExtent::IsOutlineGraphic(IMapElement* element)
{
    if (!element) return false;
    if (kv::com::query<IRectangleElement>(element)) return true;
    auto g = kv::com::query<IGeometryElement>(element);
    ComPtr<IGeometry> shape = g ? g->shape() : ComPtr<IGeometry>();
    return shape && (shape.query<IPolygon>() || shape.query<IMultiPolygon>());
}

bool CDlgSelectExtent::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    if (!title.isEmpty()) setWindowTitle(title);
    ComPtr<IMap> map = view_ ? view_->GetActiveMap() : ComPtr<IMap>();
    // Layers by the names the user gave them, as the map contents show them.
    layerList_->useName = 0;
    layerList_->filter = CLayerComboBox::kPoint | CLayerComboBox::kLine | CLayerComboBox::kPolygon;
    layerList_->SetMap(map.get());
    layerList_->FillLayerCombo();
    if (layerList_->count() > 0) {
        layerList_->setCurrentIndex(0);
        OnLayerChanged();
        featuresRadio_->setEnabled(true);
    } else {
        featuresRadio_->setEnabled(false);
    }

    // Emptied first, so that running the dialog again does not list the same elements twice.
    graphics.clear();
    auto elements = map.query<IMapElements>();
    ComPtr<IGraphicsLayer> layer = elements ? FindGraphicsLayer(elements.get()) : ComPtr<IGraphicsLayer>();
    for (int32_t i = 0; layer && i < layer->count(); ++i)
        if (ComPtr<IMapElement> e = layer->element(i); IsOutlineGraphic(e.get())) graphics.push_back({e, false});
    graphicsChoice_->clear();
    if (!graphics.empty()) {
        // The order of the entries must follow Choice, since graphicsOutline takes the index as
        // the choice: All is 0, Visible 1 and Selected 2. Selected comes last because it is the
        // one that may be absent.
        graphicsChoice_->addItem(LoadLocalizedString(IDS_ALL));
        graphicsChoice_->addItem(LoadLocalizedString(IDS_VISIBLE, IDS_VISIBLE_DEFAULT));
        graphicsChoice_->setCurrentIndex(kAll);
        bool anySelected = false;
        // The layer is set here, because graphics gets entries only from a layer that was found.
        if (auto selection = layer.query<IElementSelection>())
            for (int32_t i = 0; i < selection->selectedCount(); ++i) {
                ComPtr<IMapElement> s = selection->selected(i);
                // Matching goes by object identity, and selected elements that cannot outline an
                // extent find no partner. With a text and a rectangle selected, the rectangle
                // alone is marked; with the text alone, no Selected entry appears.
                for (Graphic& g : graphics)
                    if (kv::com::sameObject(g.element, s)) g.selected = anySelected = true;
            }
        if (anySelected) {
            graphicsChoice_->addItem(LoadLocalizedString(IDS_SELECTED));
            graphicsChoice_->setCurrentIndex(kSelected);
        }
    } else {
        graphicsRadio_->setEnabled(false);
    }

    // A rectangle from the caller starts the dialog on Custom with its four sides filled in; a
    // null or empty one starts it on the display extent.
    if (envelope && !envelope->isEmpty()) {
        customRadio_->setChecked(true);
        SetNumEditValue(topEdit_, envelope->yMax());
        SetNumEditValue(bottomEdit_, envelope->yMin());
        SetNumEditValue(rightEdit_, envelope->xMax());
        SetNumEditValue(leftEdit_, envelope->xMin());
    } else {
        displayRadio_->setChecked(true);
    }
    // Called directly as well, because toggled stays silent when the button was already checked,
    // as in a second run of the dialog.
    UpdateControls();
    return true;
}

// Derives each enabled state from the radio buttons alone, so it may be called at any time and any
// number of times.
void CDlgSelectExtent::UpdateControls()
{
    const bool features = featuresRadio_->isChecked(), graphicsOn = graphicsRadio_->isChecked();
    const bool custom = customRadio_->isChecked();
    layerList_->setEnabled(features);
    featureChoice_->setEnabled(features);
    graphicsChoice_->setEnabled(graphicsOn);
    for (CNumEdit* e : {topEdit_, rightEdit_, bottomEdit_, leftEdit_}) e->setEnabled(custom);
}

// Rebuilds the feature list for the chosen layer, which also removes a Selected entry left by the
// previous one. As with the graphics list, the index must equal the Choice value.
void CDlgSelectExtent::OnLayerChanged()
{
    featureChoice_->clear();
    featureChoice_->addItem(LoadLocalizedString(IDS_ALL));
    featureChoice_->addItem(LoadLocalizedString(IDS_VISIBLE, IDS_VISIBLE_DEFAULT));
    featureChoice_->setCurrentIndex(kAll);
    auto selection = layerList_->GetComboLayer().query<IFeatureSelection>();
    // Selected is offered, and preset, just for a feature layer with at least one selected
    // feature; otherwise the list ends at index 1 and kSelected cannot be picked.
    if (selection && layerList_->GetComboLayer().query<IFeatureLayer>() && selection->count() > 0) {
        featureChoice_->addItem(LoadLocalizedString(IDS_SELECTED));
        featureChoice_->setCurrentIndex(kSelected);
    }
}

// The first usable rectangle replaces what envelope holds and later ones are united with it;
// otherwise the envelope's initial coordinates would be drawn into the result. For example (0, 0,
// 2, 2) followed by (5, -1, 6, 1) gives (0, -1, 6, 2). An unusable rectangle is passed over and
// leaves first as it was.
void CDlgSelectExtent::widen(const WKSEnvelope& e, bool& first)
{
    if (!finiteBounds(e)) return;
    if (first) {
        envelope->putCoords(e.minx, e.miny, e.maxx, e.maxy);
        first = false;
        return;
    }
    envelope->putCoords(std::min(envelope->xMin(), e.minx), std::min(envelope->yMin(), e.miny),
                        std::max(envelope->xMax(), e.maxx), std::max(envelope->yMax(), e.maxy));
}

// Gathers the shapes of the features that the choice admits. For kAll the rectangle comes from the
// dataset's extent, for the other choices from the extents of the features read. Finding no
// feature still counts as success, with the envelope as OnOK made it.
bool CDlgSelectExtent::featureOutline()
{
    choice = featureChoice_->currentIndex();
    ComPtr<IMapLayer> layer = layerList_->GetComboLayer();
    auto featureLayer = layer.query<IFeatureLayer>();
    ComPtr<IFeatureClass> featureClass = featureLayer ? featureLayer->featureClass() : ComPtr<IFeatureClass>();
    // A layer without data leaves the dialog open.
    if (!featureClass) return false;
    // The outline is in map coordinates, whatever system the layer's data keeps.
    auto t = view_ ? view_->displayTransformation() : ComPtr<IDisplayTransformation>();
    ComPtr<ISpatialReference> mapSystem = t ? t->spatialReference() : ComPtr<ISpatialReference>();
    auto data = layer.query<IVovDataset>();
    ComPtr<ISpatialReference> own = data ? data->spatialReference() : ComPtr<ISpatialReference>();
    ComPtr<IFeatureFilter> filter;
    if (choice == kAll) {
        // The clone gives the caller a rectangle of its own, apart from the object that the
        // dataset handed out. Without an extent the new envelope from OnOK stays.
        if (ComPtr<IEnvelope> extent = data ? data->extent(mapSystem.get()) : ComPtr<IEnvelope>())
            envelope = extent->clone().query<IEnvelope>();
    } else if (choice == kVisible) {
        if (!t) return false;
        // The visible extent in the data's own system, as the filter compares.
        ComPtr<IGeometry> shown = t->visibleExtent().query<IGeometry>();
        if (own) shown = shown->project(own.get());
        auto spatial = kv::com::make<kv::engine::SpatialFilter>();
        spatial->setGeometry(shown.get());
        spatial->setSpatialRelation(kRelationEnvelopeIntersects);
        filter = spatial.query<IFeatureFilter>();
    } else {
        auto selection = layer.query<IFeatureSelection>();
        // Without a selection interface the layer adds nothing.
        if (!selection) return true;
        // A null filter ends the method before the cursor is opened, since a null filter is what
        // kAll passes for all features.
        filter = selection->selectionFilter();
        if (!filter) return true;
    }
    ComPtr<IFeatureCursor> cursor = OpenFeatureCursor(featureClass.get(), filter.get(), layer.get());
    bool first = true;
    while (ComPtr<IFeature> f = cursor ? cursor->next() : ComPtr<IFeature>()) {
        // For kAll the rectangle is already complete. Widening here would overwrite it with the
        // first feature's extent, because first is still true.
        if (choice != kAll)
            if (ComPtr<IEnvelope> e = f->extent()) widen(e->extent2D(), first);
        if (ComPtr<IGeometry> shape = f->geometry()) shapes.push_back(shape);
    }
    // The flag is false only when widen took a rectangle. For kAll it stays true, so the extent
    // that was already requested in the map's system is not projected a second time.
    if (!first && own && mapSystem) {
        // The features' extents were gathered in the data's system.
        const WKSEnvelope e = kv::engine::makeEnvelope(envelope->xMin(), envelope->yMin(), envelope->xMax(),
                                                       envelope->yMax(), own.get())
                                  ->project(mapSystem.get())
                                  ->extent2D();
        envelope->putCoords(e.minx, e.miny, e.maxx, e.maxy);
    }
    return true;
}

// Runs through the graphics that OnInitDialog gathered and keeps those that the choice admits. An
// empty result is refused for kVisible alone; the other choices accept it.
bool CDlgSelectExtent::graphicsOutline()
{
    choice = graphicsChoice_->currentIndex();
    auto t = view_ ? view_->displayTransformation() : ComPtr<IDisplayTransformation>();
    ComPtr<IGeometry> shown = t ? t->visibleExtent().query<IGeometry>() : ComPtr<IGeometry>();
    bool first = true;
    for (const Graphic& g : graphics) {
        ComPtr<IGeometry> shape = outlineShape(g.element.get());
        if (!shape) continue;
        if (choice == kSelected && !g.selected) continue;
        if (choice == kVisible) {
            auto relation = shape.query<ISpatialRelation>();
            // Tests the shape itself against the visible extent. Without a view or a
            // transformation shown is null, so no graphic passes and the error below appears.
            if (!shown || !relation || !relation->intersects(shown.get())) continue;
        }
        shapes.push_back(shape);
        // The rectangle grows by the element's bounds, not by the shape's extent. A graphic with
        // unusable bounds therefore still contributes its shape.
        widen(g.element->bounds(), first);
    }
    if (choice == kVisible && shapes.empty()) {
        showEnvelopeError(this);
        return false;
    }
    return true;
}

bool CDlgSelectExtent::OnOK()
{
    // A new envelope leaves the caller's initial object untouched, and emptying shapes keeps a
    // second attempt after a refusal from adding to the first.
    envelope = kv::engine::makeEnvelope();
    shapes.clear();
    choice = 0;
    mode = displayRadio_->isChecked()    ? kDisplayExtent
           : featuresRadio_->isChecked() ? kFeatureOutline
           : graphicsRadio_->isChecked() ? kGraphicsOutline
                                         : kCustom;
    switch (mode) {
    case kDisplayExtent: {
        auto t = view_ ? view_->displayTransformation() : ComPtr<IDisplayTransformation>();
        // Without a transformation the new envelope is returned as it is, and the dialog still
        // closes with success. The choice stays 0 here, as it does for Custom.
        if (t) envelope = t->visibleExtent();
        return true;
    }
    case kFeatureOutline:
        return featureOutline();
    case kGraphicsOutline:
        return graphicsOutline();
    default: {
        const double top = GetNumEditValue(topEdit_), bottom = GetNumEditValue(bottomEdit_);
        const double right = GetNumEditValue(rightEdit_), left = GetNumEditValue(leftEdit_);
        // Equal sides are refused too: top 10 with bottom 10 has no height. The negated form also
        // catches NaN, for which both comparisons are false.
        if (!(bottom < top) || !(left < right)) {
            showEnvelopeError(this);
            return false;
        }
        // The order is minimum x, minimum y, maximum x, maximum y, which differs from the order in
        // which the edits are read.
        envelope->putCoords(left, bottom, right, top);
        return true;
    }
    }
}
