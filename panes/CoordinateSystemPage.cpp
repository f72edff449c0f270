/*
 * Lets the user choose the coordinate system of a map and the document's datum transformations,
 * and keeps a list of favourite systems. The page collects choices in workingSystem,
 * transformations and the favourites tree, and raises a flag for each kind of change. Nothing
 * reaches the map, the document or the favourites file until Apply, which acts on those flags and
 * clears them. SetObjects has to find the map before Activate builds the controls and fills the
 * lists. The picker, the editors and the tree all end in replacing workingSystem and showing its
 * description again.
 */
#include "panes/CoordinateSystemPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "common/geometry/SpatialReferenceText.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "engine/control/CoordinateSystemEditor.h"
#include "engine/data/IFeature.h"
#include "engine/control/CoordinateSystemPicker.h"
#include "engine/geometry/ExtentReprojection.h"
#include "engine/geometry/SpatialReferences.h"
#include "panes/FavoriteCoordinateSystems.h"
#include "panes/MaskRings.h"
#include "panes/TransformationsDialog.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;

namespace {

constexpr int kKindRole = Qt::UserRole;       // 1 favourite, 2 layer, 0 a root
constexpr int kIndexRole = Qt::UserRole + 1;  // index in the page's list of that kind

CKestrava3View* theView()
{
    // Each stage may be absent, for instance before the main frame exists, so callers have to
    // expect null.
    CKestrava3App* app = CKestrava3App::theApp();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    return frame ? frame->mapViewWnd() : nullptr;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

ComPtr<ISpatialReference> layerSystem(IMapLayer* layer)
{
    auto data = kv::com::query<IVovDataset>(layer);
    return data ? data->spatialReference() : nullptr;
}

QPushButton* button(QWidget* parent, const QString& text, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

// The copy goes through the well-known text, so it carries just what that text holds. Null stays
// null, which lets a cleared system pass through Apply.
ComPtr<ISpatialReference> CloneSpatialReference(ISpatialReference* system)
{
    if (!system) return nullptr;
    return kv::engine::makeSpatialReferenceFactory()->createFromWKT(system->wkt());
}

bool CMapPropCS::SetObjects(const std::vector<ComPtr<IUnknown>>& objects)
{
    // The first map among the objects wins. When there is none the active map is used, and false
    // means that the page has nothing to work on.
    for (const auto& o : objects)
        if (auto m = o.query<IMap>()) {
            map_ = m;
            return true;
        }
    CKestrava3View* view = theView();
    map_ = view ? view->GetActiveMap() : nullptr;
    return map_ != nullptr;
}

QString CMapPropCS::Title() const { return LoadLocalizedStringWithDefault(kv::ids::IDS_COORDINATE_SYSTEM, QStringLiteral("Coordinate System")); }

// Null when the map is shown in no frame of the view; Activate and Apply then work with the map's
// own spatial reference.
CMapFrameData* CMapPropCS::frame() const
{
    CKestrava3View* view = theView();
    if (!view || !map_) return nullptr;
    const int index = view->FindMapFrameIndex(map_.get());
    return index >= 0 ? view->GetMapFrame(index) : nullptr;
}

void CMapPropCS::Activate(QWidget* parent, const QRect&, bool)
{
    activated_ = true;
    page_ = parent;
    CKestrava3View* view = theView();
    CMapFrameData* f = frame();
    isActiveMap_ = view && view->IsActiveMap(map_.get());
    // A map without a frame of its own takes the editing state of the frame returned for index
    // -99.
    frameIsEditing_ = f ? f->IsEditing : (view && view->GetMapFrame(-99) && view->GetMapFrame(-99)->IsEditing);
    ComPtr<IDisplayTransformation> dt = f ? f->DisplayTransformation : ComPtr<IDisplayTransformation>();
    // The display's system comes before the map's, because it is the one the user sees; Apply
    // compares against the same source.
    ComPtr<ISpatialReference> current = dt ? dt->spatialReference() : map_->spatialReference();
    // Working on a copy leaves the map's object untouched if the sheet is cancelled.
    workingSystem = CloneSpatialReference(current.get());

    auto* layout = new QVBoxLayout(parent);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Property:"), parent));
    description_ = new QPlainTextEdit(parent);
    description_->setObjectName(QStringLiteral("description"));
    description_->setReadOnly(true);
    description_->setLineWrapMode(QPlainTextEdit::NoWrap);
    left->addWidget(description_);
    top->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    select_ = button(parent, QStringLiteral("&Select..."), "selectButton");
    new_ = button(parent, QStringLiteral("&New  >"), "newButton");
    edit_ = button(parent, QStringLiteral("&Edit..."), "editButton");
    clear_ = button(parent, QStringLiteral("&Clear"), "clearButton");
    auto* transformationsButton = button(parent, QStringLiteral("&Transformations..."), "transformationsButton");
    for (QPushButton* b : {select_, new_, edit_, clear_, transformationsButton}) buttons->addWidget(b);
    buttons->addStretch(1);
    top->addLayout(buttons);
    layout->addLayout(top, 1);
    layout->addWidget(new QLabel(QStringLiteral("Select a coordinate system:"), parent));
    tree_ = new QTreeWidget(parent);
    tree_->setObjectName(QStringLiteral("systemTree"));
    tree_->setHeaderHidden(true);
    layout->addWidget(tree_, 1);
    auto* favoriteRow = new QHBoxLayout;
    favoriteRow->addStretch(1);
    addFavorite_ = button(parent, QStringLiteral("Add To Favorites"), "addFavorite");
    removeFavorite_ = button(parent, QStringLiteral("Remove From Favorites"), "removeFavorite");
    favoriteRow->addWidget(addFavorite_);
    favoriteRow->addWidget(removeFavorite_);
    layout->addLayout(favoriteRow);

    // The favourites root's caption is a language package's; English stands in.
    favoritesRoot_ = new QTreeWidgetItem(tree_, {LoadLocalizedStringWithDefault(kv::ids::IDS_FAVORITE_COORDINATE_SYSTEMS, QStringLiteral("Favorites"))});
    layersRoot_ = new QTreeWidgetItem(tree_, {LoadLocalizedString(kv::ids::IDS_LAYERS)});
    for (QTreeWidgetItem* root : {favoritesRoot_, layersRoot_}) root->setData(0, kKindRole, 0);
    LayerArray layers;
    CollectLayers(map_.query<ILayerGroup>().get(), layers, true, false, true);
    for (const auto& l : layers) {
        auto* item = new QTreeWidgetItem(layersRoot_, {qs(l->name())});
        item->setData(0, kKindRole, 2);
        // The index is taken before the layer is appended, so it is the place the layer is about
        // to get: the first item holds 0.
        item->setData(0, kIndexRole, int(treeLayers_.size()));
        treeLayers_.push_back(l);
    }
    layersRoot_->setExpanded(true);

    // While the frame is being edited its system is locked, since stored coordinates are being
    // worked on in it. The transformations and the favourites buttons are not in this list.
    if (frameIsEditing_) {
        for (QWidget* w : std::initializer_list<QWidget*>{tree_, select_, new_, edit_, clear_}) w->setEnabled(false);
    }
    addFavorite_->setEnabled(workingSystem != nullptr);
    removeFavorite_->setEnabled(false);
    if (CKestrava3View* v = theView(); v && v->document()) transformations = v->document()->transformations;
    // The favourites are loaded before the tree's signal is connected below. A name that occurs
    // twice makes AddFavorite select the existing row, and with the signal connected that would
    // replace workingSystem.
    LoadFavorites();
    favoritesRoot_->setExpanded(true);
    ShowSystemDescription();
    // Opening the page counts as a change (Apply becomes available), as it always has.
    MarkDirty();

    QObject::connect(select_, &QPushButton::clicked, parent, [this] { OnSelect(); });
    QObject::connect(new_, &QPushButton::clicked, parent, [this] { OnNew(); });
    QObject::connect(edit_, &QPushButton::clicked, parent, [this] { OnEdit(); });
    QObject::connect(clear_, &QPushButton::clicked, parent, [this] { OnClear(); });
    QObject::connect(transformationsButton, &QPushButton::clicked, parent, [this] { OnTransformations(); });
    QObject::connect(addFavorite_, &QPushButton::clicked, parent, [this] {
        AddFavorite(workingSystem.get());
    });
    QObject::connect(removeFavorite_, &QPushButton::clicked, parent, [this] { OnRemoveFavorite(); });
    QObject::connect(tree_, &QTreeWidget::currentItemChanged, parent,
                     [this](QTreeWidgetItem* item) { OnTreeSelection(item); });
}

// Brings the text and the Edit and Clear buttons in line with workingSystem, so it has to run
// after each change to it. It also marks the page dirty.
void CMapPropCS::ShowSystemDescription()
{
    QString text = qs(DescribeSpatialReference(workingSystem.get()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (workingSystem) text += QStringLiteral("\nWell-known text:\n") + qs(kv::engine::readableWkt(workingSystem.get()));
    description_->setPlainText(text);
    edit_->setEnabled(workingSystem != nullptr && !frameIsEditing_);
    clear_->setEnabled(workingSystem != nullptr && !frameIsEditing_);
    MarkDirty();
}

// Called once workingSystem has been replaced. It does not check whether the new system differs;
// Apply does that.
void CMapPropCS::changed()
{
    systemChanged_ = true;
    ShowSystemDescription();
    addFavorite_->setEnabled(workingSystem != nullptr);
}

void CMapPropCS::OnSelect()
{
    kv::engine::SpatialReferenceDialog picker(page_);
    // An empty result means that nothing was picked, and the working system then stays as it is.
    if (picker.RunCoordinateSystemPicker().empty()) return;
    workingSystem = picker.GetPickedCoordinateSystem();
    changed();
}

void CMapPropCS::OnNew()
{
    QMenu menu(page_);
    QAction* geographic = menu.addAction(QStringLiteral("Geographic Coordinate System..."));
    QAction* projected = menu.addAction(QStringLiteral("Projected Coordinate System..."));
    geographic->setData(1120);
    projected->setData(1121);
    QAction* chosen = kv::framework::UiSeam::popupMenu(menu, new_->mapToGlobal(QPoint(new_->width(), 0)));
    // The choice is told apart by the action itself, not by its id; no action means the menu was
    // closed without a choice.
    if (!chosen) return;
    // A new system starts from the values of the working one when it is of the same kind.
    auto made = kv::engine::EditCoordinateSystem(page_, workingSystem.get(), chosen == projected);
    if (!made) return;
    workingSystem = made;
    changed();
}

void CMapPropCS::OnEdit()
{
    if (!workingSystem) return;
    // The editor makes a new system: the one shown may be a layer's own.
    auto made = kv::engine::EditCoordinateSystem(page_, workingSystem.get(),
                                                 workingSystem.query<IProjectedCoordinateSystem>() != nullptr);
    if (!made) return;
    workingSystem = made;
    changed();
}

// Null is a valid working system here: Apply then removes the system from the map.
void CMapPropCS::OnClear()
{
    workingSystem = nullptr;
    systemChanged_ = true;
    ShowSystemDescription();
    addFavorite_->setEnabled(false);
}

void CMapPropCS::OnTransformations()
{
    CDlgTransformations dialog(page_);
    // The dialog works on copies, and its result is copied back only after OK with a change, so
    // cancelling leaves the page's list alone.
    for (const auto& t : transformations) dialog.transformations.push_back(CopySpatialReference(t.get()));
    dialog.mapSystem = workingSystem;
    for (const auto& l : treeLayers_)
        if (auto sr = layerSystem(l.get())) dialog.layerSystems.push_back(sr);
    if (dialog.DoModal() != kv::framework::IDOK || !dialog.changed) return;
    transformations.clear();
    for (const auto& t : dialog.transformations) transformations.push_back(CopySpatialReference(t.get()));
    transformationsChanged_ = true;
    MarkDirty();
}

// Only geographic and projected systems are accepted. The name is the key: adding a system whose
// name is already listed selects that row and does not replace it, even if the definitions differ.
void CMapPropCS::AddFavorite(ISpatialReference* system)
{
    if (!system) return;
    const bool known = kv::com::query<IGeographicCoordinateSystem>(system) || kv::com::query<IProjectedCoordinateSystem>(system);
    if (!known) return;
    const QString name = qs(system->name());
    for (int i = 0; i < favoritesRoot_->childCount(); ++i)
        if (favoritesRoot_->child(i)->text(0) == name) {
            tree_->setCurrentItem(favoritesRoot_->child(i));
            return;
        }
    auto* item = new QTreeWidgetItem(favoritesRoot_, {name});
    item->setData(0, kKindRole, 1);
    item->setData(0, kIndexRole, int(favorites_.size()));
    // The list keeps the object it was given, which may be workingSystem itself. That works
    // because the page replaces workingSystem and does not alter it in place.
    favorites_.emplace_back(system);
    favoritesChanged_ = true;
}

void CMapPropCS::OnRemoveFavorite()
{
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item || item->data(0, kKindRole).toInt() != 1) return;
    // Only the row goes; the entry in favorites_ stays, because the other rows hold indexes into
    // that list. With favourites 0, 1 and 2, removing the middle one leaves rows 0 and 2 pointing
    // at the right systems.
    delete item;
    favoritesChanged_ = true;
}

void CMapPropCS::OnTreeSelection(QTreeWidgetItem* item)
{
    removeFavorite_->setEnabled(false);
    // Both roots have kind 0 and end in the last branch, so clicking a heading leaves the working
    // system alone.
    const int kind = item ? item->data(0, kKindRole).toInt() : 0;
    const int index = item ? item->data(0, kIndexRole).toInt() : -1;
    if (kind == 1 && index >= 0 && size_t(index) < favorites_.size()) {
        // A copy is taken, so the favourite in the list stays separate from the system being
        // worked on.
        workingSystem = CloneSpatialReference(favorites_[size_t(index)].get());
        addFavorite_->setEnabled(false);
        removeFavorite_->setEnabled(true);
    } else if (kind == 2 && index >= 0 && size_t(index) < treeLayers_.size()) {
        // The layer's system as it stands: the page never changes it.
        workingSystem = layerSystem(treeLayers_[size_t(index)].get());
        addFavorite_->setEnabled(workingSystem != nullptr);
    } else {
        return;
    }
    systemChanged_ = true;
    ShowSystemDescription();
}

void CMapPropCS::LoadFavorites()
{
    int skipped = 0;
    for (const auto& f : LoadFavoriteSystems(&skipped)) AddFavorite(f.system.get());
    // AddFavorite raises the flag for each row it adds; without this reset, merely opening the
    // page would make Apply write the file again.
    favoritesChanged_ = false;
    // Texts that are no coordinate system are left out; the next save drops them.
    (void)skipped;
}

bool CMapPropCS::SaveFavorites()
{
    // The rows decide what is saved and in which order, so removed favourites drop out although
    // favorites_ still holds them.
    std::vector<std::string> wkts;
    for (int i = 0; i < favoritesRoot_->childCount(); ++i) {
        const int index = favoritesRoot_->child(i)->data(0, kIndexRole).toInt();
        if (index >= 0 && size_t(index) < favorites_.size()) wkts.push_back(favorites_[size_t(index)]->wkt());
    }
    QString reason;
    if (SaveFavoriteSystems(FavoriteSystemsPath(), wkts, &reason)) {
        favoritesChanged_ = false;
        return true;
    }
    kv::framework::UiSeam::messageBoxWithDetails(
        QStringLiteral("The favourite coordinate systems could not be saved to \"%1\".").arg(FavoriteSystemsPath()),
        reason, Title(), kv::framework::MB_ICONWARNING, page_);
    // The changed flag stays set, so the next Apply tries to save again.
    return false;
}

bool CMapPropCS::Apply()
{
    // A page that was never opened holds no choices, and its empty lists must not be taken for the
    // user's.
    if (!activated_) return true;
    CKestrava3View* view = theView();
    CMapFrameData* f = frame();
    if (systemChanged_ && !frameIsEditing_) {
        ComPtr<IDisplayTransformation> dt = f ? f->DisplayTransformation : ComPtr<IDisplayTransformation>();
        ComPtr<ISpatialReference> before = dt ? dt->spatialReference() : map_->spatialReference();
        // The map gets its own copy: a layer's or a favourite's object stays theirs.
        ComPtr<ISpatialReference> after = CloneSpatialReference(workingSystem.get());
        // isSame needs two systems. If either is null they count as the same only when both are,
        // so clearing a map that had no system changes nothing.
        const bool same = before && after ? after->isSame(before.get()) : before == after;
        if (!same) {
            // The same place stays in view, now drawn in the new system.
            ComPtr<IEnvelope> extent =
                dt ? kv::engine::reprojectExtent(dt->visibleExtent().get(), before.get(), after.get()) : nullptr;
            map_->setSpatialReference(after.get());
            if (f) ReprojectDisplayConstraints(*f, before.get(), after.get());
            if (dt) {
                dt->setSpatialReference(after.get());
                // If the old view cannot be converted, the whole map is shown. When the system was
                // cleared there is no such fallback and the visible extent is left alone.
                if (!extent && after) extent = map_->fullExtent();
                if (extent && !extent->isEmpty()) dt->setVisibleExtent(extent.get());
            }
            if (view) view->SetDocumentModified();
        }
        systemChanged_ = false;
    }
    if (view && view->document()) {
        CKestrava3Doc* doc = view->document();
        // The transformations belong to the document and not to the map, so they are stored even
        // while the frame's own system is locked.
        if (transformationsChanged_) {
            doc->transformations = transformations;
            // The converter follows the list at once, deletions included.
            doc->RebuildTransformationCollection();
            view->SetDocumentModified();
            transformationsChanged_ = false;
        }
    }
    if (CKestrava3App* app = CKestrava3App::theApp(); app && app->mainFrame()) {
        if (isActiveMap_) app->mainFrame()->ApplyMapCoordinateSystem(nullptr, true, 0);
        app->mainFrame()->ShowCoordinateSystemName();
    }
    if (view && isActiveMap_) view->RefreshActiveView(0);
    if (favoritesChanged_) SaveFavorites();
    return true;
}

void RegisterCoordinateSystemPage()
{
    // The static initialiser runs once, so callers may register as often as they like without
    // adding the page twice.
    static const bool registered = [] {
        RegisterPropertyPage(kCoordinateSystemPageId, [] { return std::make_unique<CMapPropCS>(); });
        return true;
    }();
    (void)registered;
}

bool ShowCoordinateSystemProperties(IMap* map, QWidget* parent)
{
    RegisterCoordinateSystemPage();
    CKestrava3View* view = theView();
    // Falls back to the active map when none is given. False means no map, no page, or a sheet
    // closed without applying anything.
    ComPtr<IMap> target(map);
    if (!target && view) target = view->GetActiveMap();
    if (!target) return false;
    CKvPropertySheet sheet(LoadLocalizedString(kv::ids::IDS_MAP_PROPERTIES), parent ? parent : view);
    sheet.objects = {ComPtr<IUnknown>(target.get())};
    sheet.AddPropertyPages({kCoordinateSystemPageId});
    if (sheet.GetPageCount() == 0) return false;
    sheet.DoModal();
    return sheet.PropertySheetApplied;
}
