/*
 * Runs the pane that lists map frames, layers and legend symbols, and turns clicks, double clicks
 * and context menu choices on its rows into commands. The state shared by nearly all of this is
 * site_, which holds the pane, the frame, the tree and the control and is handed to the free
 * command functions. OnCreate has to succeed before a map is set, because it makes the tree and
 * the control. For a context menu, ChooseContextMenu picks a menu from the marked rows,
 * BuildContextMenu fills it, and the chosen item comes back through RunCommand, which asks
 * CommandEnabled again. A layer that brings its own commands goes another way, through
 * commandEntries_ and OnExtensionCommand.
 */
#include "panes/CWorkSpaceBar.h"

#include <QCursor>
#include <QMenu>
#include <QVBoxLayout>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "common/controls/ObjectProperties.h"
#include "common/controls/SymbolSelection.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/carto/ISymbol.h"
#include "engine/control/ISymbolSelector.h"
#include "panes/CKvMCC.h"
#include "panes/ConversionCommands.h"
#include "panes/HyperlinkCommands.h"
#include "panes/JoinCommands.h"
#include "panes/LayerAddCommands.h"
#include "panes/LayerCommands.h"
#include "panes/LayerFileCommands.h"
#include "panes/MapFrameCommands.h"
#include "panes/NewFeatureLayer.h"
#include "panes/RasterCommands.h"
#include "panes/SelectionCommands.h"
#include "panes/SymbologyCommands.h"
#include "panes/CommandMenus.h"
#include "panes/CKvMapContent.h"
#include "common/controls/CKvPropertySheet.h"
#include "panes/GroupLayerPage.h"
#include "panes/OutsidePropertyPage.h"
#include "engine/formats/IGdbWorkspace.h"
#include "platform/com/PropertyPageIds.h"
#include "panes/LayerDefinitionQueryPage.h"
#include "panes/LayerDisplayPage.h"
#include "panes/LayerGeneralPage.h"
#include "panes/LayerLabelsPage.h"
#include "panes/LayerSourcePage.h"
#include "panes/RasterSymbologyPage.h"
#include "panes/LayerSymbologyPage.h"
#include "platform/framework/UiResources.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::panes;
using namespace kv::ids;

namespace {
// Local names for resource ids, usable as case labels. The names built on a FIRST id mark the
// start of a run: list entries get that id plus their position.
enum : int {
    kMenuMap = IDR_MAPFRAME_POPUP,
    kMenuFeatureLayer = IDR_FEATURE_LAYER_POPUP,
    kMenuGroupLayer = IDR_GROUP_LAYER_POPUP,
    kMenuLayers = IDR_LAYERS_POPUP,
    kMenuRasterLayer = IDR_RASTER_LAYER_POPUP,
    kCmdLayerProperties = ID_LAYER_PROPERTIES,
    kCmdExpandAll = ID_MAPFRAME_EXPAND_ALL_LAYERS,
    kCmdCollapseAll = ID_MAPFRAME_COLLAPSE_ALL_LAYERS,
    kCmdSelectAllLayers = ID_MAPFRAME_SELECT_ALL_LAYERS,
    kCmdRecentLayer = ID_RECENT_LAYER_FIRST,
    kCmdLayerCommand = ID_LAYER_COMMAND_FIRST,
    kCmdJoin = ID_LAYER_REMOVE_JOIN_FIRST,
};
}  // namespace

// Sets just the pane and the frame in site_. The tree and the control stay null until OnCreate,
// which is why other methods test them first.
CWorkSpaceBar::CWorkSpaceBar(CMainFrame* frame, QWidget* parent) : QWidget(parent)
{
    site_.pane = this;
    site_.frame = frame;
    setObjectName(QStringLiteral("mapContentsPane"));
}

CKvMapContent* CWorkSpaceBar::tree() const { return site_.tree; }

CWorkSpaceBar::~CWorkSpaceBar()
{
    CloseTableWindows(nullptr);
    commandEntries_.clear();
    // The tree, a child, outlives this part of the pane by a moment.
    if (site_.tree) site_.tree->setPane(nullptr);
    // The control was made on the tree, so the pane lets go of it here, while the tree still
    // exists; the tree is deleted later, with the QWidget part.
    site_.control = nullptr;
}

// Returns 0 when the pane is ready and -1 when the control does not offer IMapContentCtrl2. After
// -1 the tree exists but is neither initialised nor tied to the pane.
int CWorkSpaceBar::OnCreate()
{
    site_.tree = new CKvMapContent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(site_.tree);
    // The control goes with the pane to its clients; the tree knows nothing of it.
    site_.control = kv::com::make<CKvMCC>(site_.tree.data()).query<IMapContentCtrl2>();
    if (!site_.control) return -1;
    site_.tree->InitializeTree();
    site_.tree->setActiveMapSuffix(LoadLocalizedString(IDS_ACTIVE_MAP_SUFFIX));
    site_.tree->setPane(this);
    // Has to come after the control is made, since it returns at once without one and the font and
    // legend patches would stay unset.
    ApplyContentsSettings();
    return 0;
}

// The frame's panes that list layers (the image analysis window) show the changed layer afresh.
void CWorkSpaceBar::layerChanged(IMapLayer* layer)
{
    if (!site_.frame || !layer) return;
    // Keeps the layer alive until all directly connected slots have run, even if one of them drops
    // the last other reference.
    ComPtr<IMapLayer> hold(layer);
    Q_EMIT framePanes().layerChanged(*site_.frame, layer);
}

void CWorkSpaceBar::setDocumentModified()
{
    if (CKestrava3View* v = view()) v->SetDocumentModified();
}

// Alt+click on a layer shows the marked layers whole.
void CWorkSpaceBar::zoomToActiveLayers() { ZoomToActiveLayers(site_); }

bool CWorkSpaceBar::activeFrameHasFixedScale()
{
    CKestrava3View* v = view();
    // Without a view, or with a view that has no frames, f stays null and the answer is false.
    CMapFrameData* f = v && v->frameCount() > 0 ? v->GetMapFrame(-99) : nullptr;
    return f && f->FixedScale != 0;
}

void CWorkSpaceBar::openDroppedFiles(const QStringList& files)
{
    if (site_.frame) site_.frame->OpenDroppedFiles(files);
}

bool CWorkSpaceBar::moveMapFrame(IMap* map, IMap* target)
{
    CKestrava3View* v = view();
    // Success is the result 1 and nothing else; any other value, or a missing view, counts as not
    // moved.
    return v && v->MoveMapFrame(map, target) == 1;
}

void CWorkSpaceBar::setMovingLayers(bool on)
{
    if (CKestrava3View* v = view()) v->setMovingLayers(on);
}

void CWorkSpaceBar::layersMoved()
{
    // Calls the timer handler directly, so the view does its deferred work now and does not wait
    // for the timer to fire.
    if (CKestrava3View* v = view()) v->OnTimer(CKestrava3View::kDeferredWorkTimer);
}

void CWorkSpaceBar::dropFailed(const QString& why)
{
    kv::framework::UiSeam::messageBox(QStringLiteral("The layer could not be moved: %1").arg(why), QString(),
                                      kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
}

std::string CWorkSpaceBar::MakeUniqueGroupLayerName(ILayerGroup* collection) { return site_.uniqueGroupLayerName(collection); }

int CWorkSpaceBar::CollectSelectedLayersByMap(int* total, std::vector<int>* counts, std::vector<ComPtr<IMapLayer>>* layers)
{
    return site_.markedLayersByMap(total, counts, layers);
}

CKestrava3View* CWorkSpaceBar::view() const { return site_.mapView(); }

// Points the contents at another map. Throws E_POINTER when there is no control, that is before
// OnCreate has succeeded. A null target is passed on to the control, but no frames are listed for
// it.
void CWorkSpaceBar::SetContentsMap(IUnknown* target)
{
    ComPtr<IUnknown> hold(target);
    if (!site_.control) throw kv::com::ComError(E_POINTER, IMapContentCtrl::iid, "The map pane has no contents.");
    // The tree learns the number of frames before the target changes. A view with 0 frames is
    // reported as 1.
    if (CKestrava3View* v = view(); v && site_.tree) site_.tree->setMapFrameCount(std::max(1, v->frameCount()));
    site_.control->setCommandTarget(target);
    if (target) ListMapFrames();
}

// Adds rows for map frames that have none yet, so it can be called again without doubling rows.
// With fewer than two frames it does nothing.
void CWorkSpaceBar::ListMapFrames()
{
    CKestrava3View* v = view();
    if (!v || !site_.tree || v->frameCount() < 2) return;
    // Every map frame has its row, in the order of the frames.
    for (int i = 0; i < v->frameCount(); ++i) {
        ComPtr<IMap> map = v->GetMapFrameMap(i);
        if (!map || FindItemNode(site_.tree, map.get(), nullptr, false)) continue;
        // Looks backwards for the nearest earlier frame that has a row, so the new row follows it.
        // If frames 0 and 3 have rows, frame 1 goes after frame 0, and frame 2 then goes after the
        // row just made for frame 1. For frame 0 it stays null.
        QTreeWidgetItem* after = nullptr;
        for (int j = i - 1; j >= 0 && !after; --j)
            after = FindItemNode(site_.tree, v->GetMapFrameMap(j).get(), nullptr, false);
        const QFontMetrics m(site_.tree->font());
        InsertLayerNode(site_.tree, map.get(), &m, nullptr, after);
    }
}

ComPtr<IUnknown> CWorkSpaceBar::GetSelectedLayer() const { return site_.markedObject(); }

// Brings the program's settings for font and legend patches to the control. It works without an
// application object too, falling back to the default font and the patch texts in the resources.
void CWorkSpaceBar::ApplyContentsSettings()
{
    if (!site_.control) return;
    CKestrava3App* app = CKestrava3App::theApp();
    QFont font = site_.control->font();
    if (!app || app->tocsysfont) {
        font = QFont();
    } else {
        // Family and size are replaced separately: an empty family or a size of 0 or less keeps
        // what the control's font already has.
        if (!app->tocfont.isEmpty()) font.setFamily(app->tocfont);
        if (app->tocfontsize > 0) font.setPointSize(app->tocfontsize);
    }
    site_.control->setFont(font);
    const QString fill = app ? app->filllegendpath : LoadLocalizedString(IDS_FILL_LEGEND_PATCH);
    const QString line = app ? app->linelegendpath : LoadLocalizedString(IDS_LINE_LEGEND_PATCH);
    const std::vector<int32_t> f = ParseLegendPath(fill), l = ParseLegendPath(line);
    // The parsed path is a flat list of numbers, and the count passed is that of pairs: 10 numbers
    // make 5 points. An odd last number would not be counted, as 9 / 2 gives 4.
    site_.control->setFillLegendPath(f.data(), int32_t(f.size() / 2));
    site_.control->setLineLegendPath(l.data(), int32_t(l.size() / 2));
    if (site_.tree) site_.tree->UpdateMapScale(true);
}

// Handles clicks on legend items that react by themselves. Rows that are maps, layers or legend
// symbols are left out first, because they have other ways of answering a click.
void CWorkSpaceBar::OnLegendItemClick(IUnknown* entry)
{
    if (!entry) return;
    if (kv::com::query<IMapProperties>(entry) || kv::com::query<IMapLayer>(entry) ||
        kv::com::query<ILegendSymbol>(entry))
        return;
    auto legend = kv::com::query<ILegendItem>(entry);
    if (!legend) return;
    // The call brings no position, so the cursor is read now and converted to the viewport's
    // coordinates, in which the hit test is made.
    const QPoint p = site_.tree->viewport()->mapFromGlobal(QCursor::pos());
    // A true result means the item took the click, so both the contents and the map are brought up
    // to date.
    if (legend->hitTest(kLegendClickUp, QRect(), p, 1)) {
        RefreshContentsControl(site_.control.get(), entry);
        site_.refreshMap();
    }
}

// Tries the row as a map, then a layer, then a symbol, then another legend item, and stops at the
// first that fits. A symbol row without a symbol falls through to the legend item test.
void CWorkSpaceBar::OnItemDoubleClick(IUnknown* entry, IUnknown* layer)
{
    if (!entry) return;
    // The properties of the map or layer double-clicked, whichever rows are marked.
    if (auto map = kv::com::query<IMap>(entry)) {
        ShowMapProperties(-1, map.get());
        return;
    }
    // This layer hides the parameter of the same name inside the if alone; further down, layer is
    // again the one passed in.
    if (auto layer = kv::com::query<IMapLayer>(entry)) {
        ShowLayerProperties(layer.get());
        return;
    }
    auto row = kv::com::query<ILegendSymbol>(entry);
    if (ComPtr<ISymbol> current = row ? row->symbol() : ComPtr<ISymbol>()) {
        std::string kind;
        // The tests are not exclusive: a symbol that answers to several of these interfaces gets
        // the last kind that matches. One that answers to none keeps an empty kind, which
        // SelectSymbol turns into an empty category.
        if (current.query<IMarkerSymbol>()) kind = "MarkSymbol";
        if (current.query<ILineSymbol>()) kind = "LineSymbol";
        if (current.query<IFillSymbol>()) kind = "FillSymbol";
        if (current.query<ITextSymbol>()) kind = "TextSymbol";
        ComPtr<ISymbol> chosen = SelectSymbol(site_.tree, kind, current.get());
        // Cancelled, or the same symbol taken unchanged: nothing changes.
        if (!chosen || kv::com::sameObject(chosen, current)) return;
        row->setSymbol(chosen.get());
        // The symbol is already set, so the rebuilt rows show the new one. When no layer came with
        // the click, the entry itself is rebuilt.
        site_.tree->RebuildLayerNode(layer ? layer : entry);
        site_.refreshMap();
        if (CKestrava3View* v = view()) v->SetDocumentModified();
        return;
    }
    auto legend = kv::com::query<ILegendItem>(entry);
    if (legend && legend->doubleClick()) {
        RefreshContentsControl(site_.control.get(), entry);
        site_.refreshMap();
    }
}

// Lets the user choose a symbol of the given kind; a null result makes the double click change
// nothing. A function set in selectSymbol_ takes the place of the whole dialog.
ComPtr<ISymbol> CWorkSpaceBar::SelectSymbol(QWidget* parent, const std::string& kind, ISymbol* current)
{
    if (selectSymbol_) return selectSymbol_(parent, kind, current);
    // Made through the common road, so that its colour buttons offer the program's palette;
    // each kind goes with its category of the gallery.
    const std::string category = kind == "MarkSymbol"   ? "Marker"
                                 : kind == "LineSymbol" ? "Line"
                                 : kind == "FillSymbol" ? "Fill"
                                 : kind == "TextSymbol" ? "Text"
                                                        : "";
    ComPtr<ISymbolSelector> selector = CreateSymbolSelector();
    // The leading :: is needed, because inside the class the plain name would mean this method.
    return selector ? ::SelectSymbol(selector.get(), parent, category, kind, current) : ComPtr<ISymbol>();
}

// Returns the resource id of the menu that fits the marked rows, 0 for no menu, or -1 for a layer
// that brings its own commands. It also leaves the counts of marked rows and marked layers in the
// two members.
int CWorkSpaceBar::ChooseContextMenu()
{
    if (!site_.tree) return 0;
    ComPtr<IUnknown> selected = GetSelectedLayer();
    auto map = selected.query<IMap>();
    auto group = selected.query<IGroupLayer>();
    auto layer = selected.query<IMapLayer>();
    selectedItemCount_ = 0;
    selectedLayerCount_ = 0;
    for (QTreeWidgetItem* i = NextSelectedItem(nullptr, site_.tree, true, nullptr); i; i = NextSelectedItem(i, site_.tree, true, nullptr)) {
        ++selectedItemCount_;
        if (IsLayerObject(GetItemObject(i).get())) ++selectedLayerCount_;
    }
    if (selectedItemCount_ == 0) return 0;
    // Several rows need at least one layer among them and no map as the selected object. Two
    // marked symbols give 0, and so does a selected map with one layer marked beside it; a layer
    // and one of its symbols go on to the layer's menu.
    if (selectedItemCount_ > 1 && (selectedLayerCount_ == 0 || map)) return 0;
    if (selectedLayerCount_ > 1) return kMenuLayers;
    // Tested after the case of several layers, so a mixed selection gets the common layers menu
    // even if one layer has its own commands.
    if (layer && layer.query<ICommandCollection>()) return -1;
    if (selectedLayerCount_ == 0) return map ? kMenuMap : 0;
    if (map) return kMenuMap;
    // Groups are also reached through the layer tests, so they must be sorted out first or they
    // would end up with the raster menu.
    if (group) return kMenuGroupLayer;
    if (!layer) return 0;
    if (layer.query<IFeatureLayer>()) return kMenuFeatureLayer;
    // Stands for any other single layer as well; BuildContextMenu then takes out the items meant
    // for rasters.
    return kMenuRasterLayer;
}

void CWorkSpaceBar::addMenuItems(QMenu* menu, const std::vector<kv::framework::MenuItem>& items)
{
    // The three functions tie the items to this pane by id: whether an item can be chosen, what it
    // runs and whether it has a check mark.
    AddCommandItems(
        menu, items, this, [this](int id) { return CommandEnabled(id); }, [this](int id) { RunCommand(id); },
        [this](int id) { return CommandChecked(id); });
}

namespace {
// Gives null for a position outside the menu and for an item without a sub menu, so callers can
// test the result and carry on when a menu is built differently.
QMenu* subMenuAt(QMenu* menu, int position)
{
    const auto actions = menu->actions();
    return position >= 0 && position < actions.size() ? actions[position]->menu() : nullptr;
}

QAction* actionOf(QMenu* menu, int id)
{
    for (QAction* a : menu->actions())
        if (a->data().toInt() == id && !a->menu()) return a;
    return nullptr;
}

// Replaces the placeholder item of a run-time list by the list's entries (or
// one disabled placeholder text when there are none).
void fillRunTimeList(QMenu* menu, int firstId, const QStringList& entries, const QString& none)
{
    if (!menu) return;
    QAction* placeholder = actionOf(menu, firstId);
    QAction* before = placeholder;
    if (placeholder) {
        // The item after the placeholder is noted before the placeholder goes, as its place could
        // not be found afterwards. If it was last, or missing, before is null and Qt appends the
        // entries at the end.
        const auto actions = menu->actions();
        const int at = int(actions.indexOf(placeholder));
        before = at + 1 < actions.size() ? actions[at + 1] : nullptr;
        menu->removeAction(placeholder);
        placeholder->deleteLater();
    }
    // Entries start out disabled and without a connection; connectRecentLayers enables and
    // connects those that can run.
    auto add = [&](int id, const QString& text) {
        auto* a = new QAction(text, menu);
        a->setData(id);
        a->setEnabled(false);
        menu->insertAction(before, a);
    };
    if (entries.isEmpty()) add(firstId, none);
    // The id carries the position: the third entry gets firstId + 2.
    for (int i = 0; i < entries.size(); ++i) add(firstId + i, entries[i]);
}
}  // namespace

// Adds a layer's own commands to the menu, calling itself for nested collections. A null command
// stands for a separator.
void CWorkSpaceBar::appendLayerCommands(QMenu* menu, ICommandCollection* commands, int& counter)
{
    const int n = commands->commandCount();
    for (int i = 0; i < n; ++i) {
        ComPtr<IKvCommand> command = commands->command(i);
        if (!command) {
            menu->addSeparator();
        } else if (auto sub = command.query<ICommandCollection>()) {
            QMenu* child = menu->addMenu(QString::fromStdString(command->caption()));
            appendLayerCommands(child, sub.get(), counter);
            child->setEnabled(command->enabled());
        } else {
            // The counter is shared by all levels, so ids stay unique across sub menus. One
            // command, a sub menu with two, then another command get the offsets 0, 1 and 2, 3;
            // separators and sub menus use none.
            const int id = kCmdLayerCommand + counter++;
            QAction* a = menu->addAction(QString::fromStdString(command->caption()));
            a->setData(id);
            a->setEnabled(command->enabled());
            connect(a, &QAction::triggered, this, [this, id] { OnExtensionCommand(id); });
            // Keeps a reference to the command, so that OnExtensionCommand can find it by id after
            // this method has returned.
            commandEntries_.emplace_back(id, command);
        }
    }
}

// Builds the menu for the marked rows, or returns null when none fits. The menu is a child of the
// pane, and whoever shows it must see to its deletion, as OnContextMenu does.
QMenu* CWorkSpaceBar::BuildContextMenu()
{
    menuId_ = ChooseContextMenu();
    if (menuId_ == 0) return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mapContentsMenu%1").arg(menuId_));
    if (menuId_ < 0) {
        // A layer that brings its own commands.
        commandEntries_.clear();
        // Numbering starts at 0 for each such menu, so the entries of the previous one are cleared
        // first; otherwise a search by id could find an old command.
        int counter = 0;
        auto commands = GetSelectedLayer().query<ICommandCollection>();
        appendLayerCommands(menu, commands.get(), counter);
        return menu;
    }
    CKestrava3App* app = CKestrava3App::theApp();
    const kv::framework::MenuResource res = app ? app->LoadMenu(menuId_) : kv::framework::MenuResource{};
    // Every menu shows its one pop-up.
    if (!res.items.empty() && res.items.front().popup) addMenuItems(menu, res.items.front().children);
    if (site_.frame) ShowStatusTips(menu, site_.frame, [this](int id) { return site_.frame->GetMessageString(id); });
    if (menuId_ == kMenuMap) {
        QStringList recent;
        // Without an application or a document of this class the list stays empty, and the menu
        // shows the text for none.
        if (auto* doc = app ? qobject_cast<CKestrava3Doc*>(app->document()) : nullptr) recent = doc->recentLayers;
        // The sub menu is found by its place, third from the end, with separators counted: in a
        // menu of 12 actions it is index 9. Changing the menu resource means changing this number
        // too.
        QMenu* recentMenu = subMenuAt(menu, int(menu->actions().size()) - 3);
        fillRunTimeList(recentMenu, kCmdRecentLayer, recent, LoadLocalizedString(IDS_NONE));
        connectRecentLayers(recentMenu);
    } else if (menuId_ == kMenuFeatureLayer) {
        // The Remove lists name the layer's relates and joins.
        if (QMenu* relates = subMenuAt(menu, 4))
            fillRemoveList(subMenuAt(relates, 2), ID_LAYER_REMOVE_RELATE_FIRST, RelateNames(site_), LoadLocalizedString(IDS_RELATE));
        // Positions are counted from 0 and include separators: the joins are the sixth action of
        // the menu, and their Remove list the third action inside.
        if (QMenu* joins = subMenuAt(menu, 5))
            fillRemoveList(subMenuAt(joins, 2), ID_LAYER_REMOVE_JOIN_FIRST, JoinNames(site_), LoadLocalizedString(IDS_JOIN));
    } else if (menuId_ == kMenuRasterLayer && !GetSelectedLayer().query<IRasterLayer>()) {
        // Other single layers get the menu without the raster's own items.
        for (int id : {ID_LAYER_OPEN_TABLE, ID_LAYER_ZOOM_TO_RASTER_RESOLUTION})
            if (QAction* a = actionOf(menu, id)) menu->removeAction(a);
        // The position holds for the menu as it stands after the two removals above, so this step
        // cannot be moved in front of them.
        if (QMenu* exports = subMenuAt(menu, 9))
            for (int id : {ID_LAYER_EXPORT_RASTER, ID_LAYER_EXPORT_SYMBOLOGY})
                if (QAction* a = actionOf(exports, id)) exports->removeAction(a);
        const auto actions = menu->actions();
        // The higher position goes first, so that 2 still means the same item. The other way
        // round, the item at 8 would have moved to 7.
        for (int position : {8, 2})
            if (position < actions.size()) menu->removeAction(menu->actions()[position]);
    }
    // Comes last, so that it sees the lists filled and the unwanted items gone.
    greySubMenusWithoutCommands(menu);
    return menu;
}

void CWorkSpaceBar::OnContextMenu(QPoint screen)
{
    QMenu* menu = BuildContextMenu();
    if (!menu) return;
    // popup returns at once, so the menu has to outlive this call. Qt deletes it when it closes;
    // without this, each menu shown would stay a child of the pane.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(screen);
}

// Runs a command that a layer brought along, by making it the view's current tool. An id that is
// not in the list does nothing.
void CWorkSpaceBar::OnExtensionCommand(int id)
{
    ComPtr<IKvCommand> command;
    for (auto& [entryId, c] : commandEntries_)
        if (entryId == id) {
            command = c;
            break;
        }
    // The entries serve for one choice. The command found is held by its own pointer and survives
    // the clearing.
    commandEntries_.clear();
    if (command)
        if (CKestrava3View* v = view()) v->SetCurrentMapTool(command.get());
}

// Says whether a command can run now. It serves the look of the menus and also guards RunCommand,
// so a new command needs an answer here before it can run at all.
bool CWorkSpaceBar::CommandEnabled(int id)
{
    switch (id) {
    case kCmdExpandAll:
    case kCmdCollapseAll:
    case kCmdSelectAllLayers:
        return GetSelectedLayer().query<IMap>() != nullptr;
    case kCmdLayerProperties:
        return LayerPropertiesEnabled(site_);
    case ID_MAPFRAME_IMPORT_LAYER_FILE:
        return CanImportLayerFile(site_);
    case ID_MAPFRAME_EXPORT_LAYER_FILE:
        return CanExportAllLayers(site_);
    case ID_LAYER_EXPORT_LAYER_FILE:
        return CanExportSelectedLayers(site_);
    case ID_MAPFRAME_NEW_FEATURE_LAYER:
        return GetSelectedLayer().query<ILayerGroup>() != nullptr;
    case ID_LAYER_EXPORT_SYMBOLOGY:
    case ID_LAYER_IMPORT_SYMBOLOGY:
    case ID_GROUP_IMPORT_SYMBOLOGY:
        return true;
    default: {
        bool known = false;
        // Each feature sets known when the id is its own, and the next is asked only while it is
        // false. An id that nobody claims comes out as disabled.
        bool enabled = LayerCommandEnabled(site_, id, known);
        if (!known) enabled = RasterCommandEnabled(site_, id, known);
        if (!known) enabled = ConversionCommandEnabled(site_, id, known);
        if (!known) enabled = HyperlinkCommandEnabled(site_, id, known);
        if (!known) enabled = MapFrameCommandEnabled(site_, id, known);
        if (!known) enabled = AddCommandEnabled(site_, id, known);
        if (!known) enabled = SelectionCommandEnabled(site_, id, known);
        if (!known) enabled = JoinCommandEnabled(site_, id, known);
        if (!known) enabled = RelateCommandEnabled(site_, id, known);
        if (!known && id == ID_LAYER_OPEN_TABLE) {
            known = true;
            enabled = CanOpenTable();
        }
        // The other commands of these menus come with their own features.
        return known && enabled;
    }
    }
}

// Runs a command by id. The state is checked again here, since the marked rows may have changed
// after the menu was built.
void CWorkSpaceBar::RunCommand(int id)
{
    if (!CommandEnabled(id)) return;
    ComPtr<IUnknown> selected = GetSelectedLayer();
    switch (id) {
    case kCmdExpandAll:
        // No test for null is needed: these three commands are enabled only when the selected
        // object is a map.
        site_.control->expandObject(selected.get());
        break;
    case kCmdCollapseAll:
        site_.control->collapseObject(selected.get());
        break;
    case kCmdSelectAllLayers:
        site_.tree->SelectChildren(selected.get());
        site_.tree->viewport()->update();
        break;
    case kCmdLayerProperties:
        ShowLayerProperties(selected.query<IMapLayer>().get());
        break;
    case ID_MAPFRAME_IMPORT_LAYER_FILE:
        ImportLayerFiles(site_);
        break;
    case ID_MAPFRAME_EXPORT_LAYER_FILE:
    case ID_LAYER_EXPORT_LAYER_FILE:
        // One function serves both commands; the flag is true for the map frame's command and
        // false for the marked layers.
        ExportLayerFile(site_, id == ID_MAPFRAME_EXPORT_LAYER_FILE);
        break;
    case ID_MAPFRAME_NEW_FEATURE_LAYER:
        NewFeatureLayer(site_);
        break;
    case ID_LAYER_EXPORT_SYMBOLOGY:
        ExportSymbology(site_);
        break;
    case ID_LAYER_IMPORT_SYMBOLOGY:
        ImportSymbology(site_);
        break;
    case ID_GROUP_IMPORT_SYMBOLOGY:
        ImportSymbologyToLayers(site_);
        break;
    case ID_LAYER_OPEN_TABLE:
        OnOpenTable();
        break;
    default:
        // All these functions are called in turn with no stop after the first, so each must ignore
        // ids that are not its own, or a command would run twice.
        RunLayerCommand(site_, id);
        RunRasterCommand(site_, id);
        RunConversionCommand(site_, id);
        RunHyperlinkCommand(site_, id);
        RunMapFrameCommand(site_, id);
        RunAddCommand(site_, id);
        RunSelectionCommand(site_, id);
        runJoinCommand(id);
        RunRelateCommand(site_, id);
        break;
    }
}

bool CWorkSpaceBar::CommandChecked(int id) { return SelectionCommandChecked(site_, id); }

void CWorkSpaceBar::runJoinCommand(int id)
{
    // Taken before the command runs, so the tables reloaded are those of the layer that was marked
    // when it was chosen.
    ComPtr<IUnknown> item = GetSelectedLayer();
    if (!RunJoinCommand(site_, id)) return;
    // Open tables of the layer show its fields as they are now.
    ReloadTableWindowsOf(item.get());
    if (CKestrava3View* v = view()) v->SetDocumentModified();
    site_.refreshMap();
}

// Enables and connects the recent layer entries that fillRunTimeList left disabled. The text for
// an empty list carries the first id and meets the same test, so CommandEnabled decides whether it
// stays grey.
void CWorkSpaceBar::connectRecentLayers(QMenu* menu)
{
    if (!menu) return;
    for (QAction* a : menu->actions()) {
        const int id = a->data().toInt();
        if (a->menu() || !IsRecentLayerCommand(id)) continue;
        a->setEnabled(CommandEnabled(id));
        connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
}

// Fills a Remove list with items that run at once, unlike fillRunTimeList. The id holds nothing
// but the position in names, so the command that runs must count the joins or relates in the same
// order.
void CWorkSpaceBar::fillRemoveList(QMenu* menu, int firstId, const QStringList& names, const QString& placeholder)
{
    if (!menu) return;
    // The placeholder item gives way to one item per join or relate.
    QAction* before = nullptr;
    for (QAction* a : menu->actions())
        if (a->data().toInt() == firstId && !a->menu()) {
            // The neighbour is looked up before the delete, which also takes the action out of the
            // menu. The loop must end right after it, as the action it stands on is gone.
            const auto actions = menu->actions();
            const int at = int(actions.indexOf(a));
            before = at + 1 < actions.size() ? actions[at + 1] : nullptr;
            delete a;
            break;
        }
    if (names.isEmpty()) {
        auto* a = new QAction(placeholder, menu);
        a->setData(firstId);
        a->setEnabled(false);
        menu->insertAction(before, a);
    }
    for (int i = 0; i < names.size(); ++i) {
        // A join or relate without a name is shown with the placeholder text but can still be
        // chosen, unlike the disabled item of an empty list.
        auto* a = new QAction(names[i].isEmpty() ? placeholder : names[i], menu);
        const int id = firstId + i;
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
        menu->insertAction(before, a);
    }
}

bool CWorkSpaceBar::ShowMapProperties(int page, IMap* map) { return kv::panes::ShowMapProperties(site_, page, map); }

void CWorkSpaceBar::ShowLayerProperties(IMapLayer* layer)
{
    if (layer) ShowObjectProperties(layer, PropertiesSite(layer));
}

// Puts together what the property sheet needs for a layer: its pages, and functions called before
// showing and after changes. An object that is not a layer gets an empty site.
ObjectPropertiesSite CWorkSpaceBar::PropertiesSite(IUnknown* object)
{
    ObjectPropertiesSite site;
    ComPtr<IMapLayer> layer = kv::com::query<IMapLayer>(object);
    if (!layer) return site;
    site.parent = this;
    site.companions = {site_.control.query<IUnknown>()};
    site.pageIds = LayerPropertyPages(layer.get());
    // Gives pages what they need from the pane. The sheet's pages are hosts, so the real page is
    // reached through olePage; pages of other kinds are passed over.
    site.prepare = [this](CKvPropertySheet& sheet) {
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            if (auto* host = dynamic_cast<CKvPropertyPage*>(sheet.GetPage(i))) {
                if (auto* general = dynamic_cast<LayerGeneralPage*>(host->olePage()))
                    general->currentScale = [this] { return site_.tree ? site_.tree->currentScaleDenominator() : 0.0; };
                if (auto* labels = dynamic_cast<LayerLabelsPage*>(host->olePage()))
                    labels->selectSymbol = [this](QWidget* parent, const std::string& kind, ISymbol* current) {
                        // Goes through the pane's own method, so a function set in selectSymbol_
                        // serves the pages as well as the double click.
                        return SelectSymbol(parent, kind, current);
                    };
                if (auto* symbology = dynamic_cast<LayerSymbologyPage*>(host->olePage()))
                    symbology->selectSymbol = [this](QWidget* parent, const std::string& kind, ISymbol* current) {
                        return SelectSymbol(parent, kind, current);
                    };
            }
    };
    // What the pages changed shows at once: the layer's rows, the map, and the
    // document counts as changed.
    site.applied = [this, layer] {
        // The layer is captured as a counted pointer, so it stays alive as long as the site keeps
        // this function, even if it leaves the map meanwhile.
        if (site_.tree) site_.tree->RebuildLayerNode(layer.get());
        site_.refreshMap();
        if (CKestrava3View* v = view()) v->SetDocumentModified();
    };
    // A changed layer that draws shows in the image analysis pane as well.
    site.changed = [this, layer] {
        auto status = layer.query<ILayerStatus>();
        // A layer without a status, or one that is not valid, is not announced to the other panes,
        // but the document still counts as modified.
        if (status && status->valid()) layerChanged(layer.get());
        if (CKestrava3View* v = view()) v->SetDocumentModified();
    };
    return site;
}

std::vector<std::string> CWorkSpaceBar::LayerPropertyPages(IMapLayer* layer)
{
    // The layer pages are made by class id, as the pages of other objects.
    static const bool registered = [] {
        // Runs once, on the first call, because it initialises a static. Registration comes before
        // any ids are returned, so a page can be made as soon as a caller has its id.
        RegisterPropertyPage(kLayerGeneralPageId, [] { return std::make_unique<LayerGeneralPage>(); });
        RegisterPropertyPage(kLayerSourcePageId, [] { return std::make_unique<LayerSourcePage>(); });
        RegisterPropertyPage(kLayerSymbologyPageId, [] { return std::make_unique<LayerSymbologyPage>(); });
        RegisterPropertyPage(kRasterSymbologyPageId, [] { return std::make_unique<RasterSymbologyPage>(); });
        RegisterPropertyPage(kLayerDisplayPageId, [] { return std::make_unique<LayerDisplayPage>(); });
        RegisterPropertyPage(kGroupLayerPageId, [] { return std::make_unique<GroupLayerPage>(); });
        RegisterPropertyPage(kLayerDefinitionQueryPageId, [] { return std::make_unique<LayerDefinitionQueryPage>(); });
        RegisterPropertyPage(kLayerLabelsPageId, [] { return std::make_unique<LayerLabelsPage>(); });
        RegisterPropertyPage(kv::engine::kGdbLayerPropPageId,
                             [] { return std::make_unique<OutsidePropertyPage>(kv::engine::CLSID_GDBLayerProp); });
        return true;
    }();
    (void)registered;
    // A layer that names its pages (a geodatabase's, with its Domains page) has those.
    if (auto specified = kv::com::query<ISpecifyPropertyPages>(layer)) return specified->pageIds();
    // Each page leaves itself out where it does not fit the layer.
    return {kLayerGeneralPageId,     kLayerSourcePageId, kLayerSymbologyPageId,       kRasterSymbologyPageId,
            kLayerLabelsPageId,      kLayerDisplayPageId, kLayerDefinitionQueryPageId, kGroupLayerPageId};
}
