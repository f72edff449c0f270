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

CWorkSpaceBar::CWorkSpaceBar(CMainFrame* frame, QWidget* parent) : QWidget(parent), frame_(frame)
{
    setObjectName(QStringLiteral("mapContentsPane"));
}

CWorkSpaceBar::~CWorkSpaceBar()
{
    CloseTableWindows(nullptr);
    commandEntries.clear();
    contentsControl_ = nullptr;
}

int CWorkSpaceBar::OnCreate()
{
    tree_ = new CKvMapContent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    contentsControl_ = tree_->GetControlDispatch().query<IMapContentCtrl2>();
    if (!contentsControl_) return -1;
    tree_->InitializeTree();
    tree_->activeMapSuffix = LoadLocalizedString(IDS_ACTIVE_MAP_SUFFIX);
    tree_->hooks.legendItemClick = [this](IUnknown* entry) { OnLegendItemClick(entry); };
    tree_->hooks.itemDoubleClick = [this](IUnknown* entry, IUnknown* layer) { OnItemDoubleClick(entry, layer); };
    tree_->hooks.contextMenu = [this](QPoint p) { OnContextMenu(p); };
    // The frame's image analysis pane shows the changed layer afresh.
    tree_->hooks.showLayerInImageAnalyzer = [this](IMapLayer* layer) {
        if (!frame_ || !layer) return;
        ComPtr<IMapLayer> hold(layer);
        for (const auto& renew : framePanes().layerChanged) renew(*frame_, layer);
    };
    tree_->hooks.setDocumentModified = [this] {
        if (CKestrava3View* v = view()) v->SetDocumentModified();
    };
    // Alt+click on a layer shows the marked layers whole.
    tree_->hooks.zoomToActiveLayers = [this] { zoomToActiveLayers(); };
    tree_->hooks.activeFrameHasFixedScale = [this] {
        CKestrava3View* v = view();
        CMapFrameData* f = v && v->frameCount() > 0 ? v->GetMapFrame(-99) : nullptr;
        return f && f->FixedScale != 0;
    };
    tree_->hooks.openDroppedFiles = [this](const QStringList& files) {
        if (frame_) frame_->OpenDroppedFiles(files);
    };
    tree_->hooks.moveMapFrame = [this](IMap* map, IMap* target) {
        CKestrava3View* v = view();
        return v && v->MoveMapFrame(map, target) == 1;
    };
    tree_->hooks.setMovingLayers = [this](bool on) {
        if (CKestrava3View* v = view()) v->movingLayers = on;
    };
    tree_->hooks.layersMoved = [this] {
        if (CKestrava3View* v = view()) v->OnTimer(CKestrava3View::kDeferredWorkTimer);
    };
    tree_->hooks.dropFailed = [this](const QString& why) {
        kv::framework::UiSeam::messageBox(QStringLiteral("The layer could not be moved: %1").arg(why), QString(),
                                          kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
    };
    ApplyContentsSettings();
    // Property sheets opened from elsewhere in the program show the pages and
    // follow-ups of this pane.
    SetObjectPropertiesSite([pane = QPointer<CWorkSpaceBar>(this)](IUnknown* object) {
        return pane ? pane->PropertiesSite(object) : ObjectPropertiesSite{};
    });
    return 0;
}

std::string CWorkSpaceBar::MakeUniqueGroupLayerName(ILayerGroup* collection)
{
    ComPtr<ILayerGroup> layers(collection);
    if (!layers)
        if (CKestrava3View* v = view()) layers = v->GetActiveMap().query<ILayerGroup>();
    std::vector<std::string> taken;
    if (layers) CollectGroupLayerNames(layers.get(), taken);
    const std::string base = LoadLocalizedString(IDS_GROUP_LAYER).toStdString();
    std::string candidate = base;
    // Exact, case-sensitive: "Group Layer", "Group Layer (2)", "Group Layer (3)", ...
    for (int n = 2; std::find(taken.begin(), taken.end(), candidate) != taken.end(); ++n)
        candidate = base + " (" + std::to_string(n) + ")";
    return candidate;
}

CKestrava3View* CWorkSpaceBar::view() const { return frame_ ? frame_->mapViewWnd() : nullptr; }

void CWorkSpaceBar::refreshMainFrame()
{
    if (CKestrava3View* v = view()) v->RefreshActiveView(0);
}

void CWorkSpaceBar::SetContentsMap(IUnknown* target)
{
    ComPtr<IUnknown> hold(target);
    if (!contentsControl_) throw kv::com::ComError(E_POINTER, IMapContentCtrl::iid, "The map pane has no contents.");
    if (CKestrava3View* v = view(); v && tree_) tree_->mapFrameCount = std::max(1, v->frameCount());
    contentsControl_->setCommandTarget(target);
    if (target) ListMapFrames();
}

void CWorkSpaceBar::ListMapFrames()
{
    CKestrava3View* v = view();
    if (!v || !tree_ || v->frameCount() < 2) return;
    // Every map frame has its row, in the order of the frames.
    for (int i = 0; i < v->frameCount(); ++i) {
        ComPtr<IMap> map = v->GetMapFrameMap(i);
        if (!map || FindItemNode(tree_, map.get(), nullptr, false)) continue;
        QTreeWidgetItem* after = nullptr;
        for (int j = i - 1; j >= 0 && !after; --j)
            after = FindItemNode(tree_, v->GetMapFrameMap(j).get(), nullptr, false);
        const QFontMetrics m(tree_->font());
        InsertLayerNode(tree_, map.get(), &m, nullptr, after);
    }
}

ComPtr<IUnknown> CWorkSpaceBar::GetSelectedLayer() const
{
    if (!contentsControl_) throw kv::com::ComError(E_POINTER, IMapContentCtrl::iid, "The map pane has no contents.");
    return contentsControl_->selectedObject();
}

void CWorkSpaceBar::ApplyContentsSettings()
{
    if (!contentsControl_) return;
    CKestrava3App* app = CKestrava3App::theApp();
    QFont font = contentsControl_->font();
    if (!app || app->tocsysfont) {
        font = QFont();
    } else {
        if (!app->tocfont.isEmpty()) font.setFamily(app->tocfont);
        if (app->tocfontsize > 0) font.setPointSize(app->tocfontsize);
    }
    contentsControl_->setFont(font);
    const QString fill = app ? app->filllegendpath : LoadLocalizedString(IDS_FILL_LEGEND_PATCH);
    const QString line = app ? app->linelegendpath : LoadLocalizedString(IDS_LINE_LEGEND_PATCH);
    const std::vector<int32_t> f = ParseLegendPath(fill), l = ParseLegendPath(line);
    contentsControl_->setFillLegendPath(f.data(), int32_t(f.size() / 2));
    contentsControl_->setLineLegendPath(l.data(), int32_t(l.size() / 2));
    if (tree_) tree_->UpdateMapScale(true);
}

void CWorkSpaceBar::OnLegendItemClick(IUnknown* entry)
{
    if (!entry) return;
    if (kv::com::query<IMapProperties>(entry) || kv::com::query<IMapLayer>(entry) ||
        kv::com::query<ILegendSymbol>(entry))
        return;
    auto legend = kv::com::query<ILegendItem>(entry);
    if (!legend) return;
    const QPoint p = tree_->viewport()->mapFromGlobal(QCursor::pos());
    if (legend->hitTest(kLegendClickUp, QRect(), p, 1)) {
        RefreshContentsControl(contentsControl_.get(), entry);
        refreshMainFrame();
    }
}

void CWorkSpaceBar::OnItemDoubleClick(IUnknown* entry, IUnknown* layer)
{
    if (!entry) return;
    // The properties of the map or layer double-clicked, whichever rows are marked.
    if (auto map = kv::com::query<IMap>(entry)) {
        ShowMapProperties(-1, map.get());
        return;
    }
    if (auto layer = kv::com::query<IMapLayer>(entry)) {
        ShowLayerProperties(layer.get());
        return;
    }
    auto row = kv::com::query<ILegendSymbol>(entry);
    if (ComPtr<ISymbol> current = row ? row->symbol() : ComPtr<ISymbol>()) {
        std::string kind;
        if (current.query<IMarkerSymbol>()) kind = "MarkSymbol";
        if (current.query<ILineSymbol>()) kind = "LineSymbol";
        if (current.query<IFillSymbol>()) kind = "FillSymbol";
        if (current.query<ITextSymbol>()) kind = "TextSymbol";
        ComPtr<ISymbol> chosen = SelectSymbol(tree_, kind, current.get());
        // Cancelled, or the same symbol taken unchanged: nothing changes.
        if (!chosen || kv::com::sameObject(chosen, current)) return;
        row->setSymbol(chosen.get());
        tree_->RebuildLayerNode(layer ? layer : entry);
        refreshMainFrame();
        if (CKestrava3View* v = view()) v->SetDocumentModified();
        return;
    }
    auto legend = kv::com::query<ILegendItem>(entry);
    if (legend && legend->doubleClick()) {
        RefreshContentsControl(contentsControl_.get(), entry);
        refreshMainFrame();
    }
}

ComPtr<ISymbol> CWorkSpaceBar::SelectSymbol(QWidget* parent, const std::string& kind, ISymbol* current)
{
    if (selectSymbol) return selectSymbol(parent, kind, current);
    // Made through the common road, so that its colour buttons offer the program's palette;
    // each kind goes with its category of the gallery.
    const std::string category = kind == "MarkSymbol"   ? "Marker"
                                 : kind == "LineSymbol" ? "Line"
                                 : kind == "FillSymbol" ? "Fill"
                                 : kind == "TextSymbol" ? "Text"
                                                        : "";
    ComPtr<ISymbolSelector> selector = CreateSymbolSelector();
    return selector ? ::SelectSymbol(selector.get(), parent, category, kind, current) : ComPtr<ISymbol>();
}

int CWorkSpaceBar::ChooseContextMenu()
{
    if (!tree_) return 0;
    ComPtr<IUnknown> selected = GetSelectedLayer();
    auto map = selected.query<IMap>();
    auto group = selected.query<IGroupLayer>();
    auto layer = selected.query<IMapLayer>();
    selectedItemCount = 0;
    selectedLayerCount = 0;
    for (QTreeWidgetItem* i = NextSelectedItem(nullptr, tree_, true, nullptr); i; i = NextSelectedItem(i, tree_, true, nullptr)) {
        ++selectedItemCount;
        if (IsLayerObject(GetItemObject(i).get())) ++selectedLayerCount;
    }
    if (selectedItemCount == 0) return 0;
    if (selectedItemCount > 1 && (selectedLayerCount == 0 || map)) return 0;
    if (selectedLayerCount > 1) return kMenuLayers;
    if (layer && layer.query<ICommandCollection>()) return -1;
    if (selectedLayerCount == 0) return map ? kMenuMap : 0;
    if (map) return kMenuMap;
    if (group) return kMenuGroupLayer;
    if (!layer) return 0;
    if (layer.query<IFeatureLayer>()) return kMenuFeatureLayer;
    return kMenuRasterLayer;
}

void CWorkSpaceBar::addMenuItems(QMenu* menu, const std::vector<kv::framework::MenuItem>& items)
{
    AddCommandItems(
        menu, items, this, [this](int id) { return CommandEnabled(id); }, [this](int id) { RunCommand(id); },
        [this](int id) { return CommandChecked(id); });
}

namespace {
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
        const auto actions = menu->actions();
        const int at = int(actions.indexOf(placeholder));
        before = at + 1 < actions.size() ? actions[at + 1] : nullptr;
        menu->removeAction(placeholder);
        placeholder->deleteLater();
    }
    auto add = [&](int id, const QString& text) {
        auto* a = new QAction(text, menu);
        a->setData(id);
        a->setEnabled(false);
        menu->insertAction(before, a);
    };
    if (entries.isEmpty()) add(firstId, none);
    for (int i = 0; i < entries.size(); ++i) add(firstId + i, entries[i]);
}
}  // namespace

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
            const int id = kCmdLayerCommand + counter++;
            QAction* a = menu->addAction(QString::fromStdString(command->caption()));
            a->setData(id);
            a->setEnabled(command->enabled());
            connect(a, &QAction::triggered, this, [this, id] { OnExtensionCommand(id); });
            commandEntries.emplace_back(id, command);
        }
    }
}

QMenu* CWorkSpaceBar::BuildContextMenu()
{
    menuId_ = ChooseContextMenu();
    if (menuId_ == 0) return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mapContentsMenu%1").arg(menuId_));
    if (menuId_ < 0) {
        // A layer that brings its own commands.
        commandEntries.clear();
        int counter = 0;
        auto commands = GetSelectedLayer().query<ICommandCollection>();
        appendLayerCommands(menu, commands.get(), counter);
        return menu;
    }
    CKestrava3App* app = CKestrava3App::theApp();
    const kv::framework::MenuResource res = app ? app->LoadMenu(menuId_) : kv::framework::MenuResource{};
    // Every menu shows its one pop-up.
    if (!res.items.empty() && res.items.front().popup) addMenuItems(menu, res.items.front().children);
    if (frame_) ShowStatusTips(menu, frame_, [this](int id) { return frame_->GetMessageString(id); });
    if (menuId_ == kMenuMap) {
        QStringList recent;
        if (auto* doc = app ? qobject_cast<CKestrava3Doc*>(app->document()) : nullptr) recent = doc->recentLayers;
        QMenu* recentMenu = subMenuAt(menu, int(menu->actions().size()) - 3);
        fillRunTimeList(recentMenu, kCmdRecentLayer, recent, LoadLocalizedString(IDS_NONE));
        connectRecentLayers(recentMenu);
    } else if (menuId_ == kMenuFeatureLayer) {
        // The Remove lists name the layer's relates and joins.
        if (QMenu* relates = subMenuAt(menu, 4)) fillRelateList(subMenuAt(relates, 2));
        if (QMenu* joins = subMenuAt(menu, 5)) fillJoinList(subMenuAt(joins, 2));
    } else if (menuId_ == kMenuRasterLayer && !GetSelectedLayer().query<IRasterLayer>()) {
        // Other single layers get the menu without the raster's own items.
        for (int id : {ID_LAYER_OPEN_TABLE, ID_LAYER_ZOOM_TO_RASTER_RESOLUTION})
            if (QAction* a = actionOf(menu, id)) menu->removeAction(a);
        if (QMenu* exports = subMenuAt(menu, 9))
            for (int id : {ID_LAYER_EXPORT_RASTER, ID_LAYER_EXPORT_SYMBOLOGY})
                if (QAction* a = actionOf(exports, id)) exports->removeAction(a);
        const auto actions = menu->actions();
        for (int position : {8, 2})
            if (position < actions.size()) menu->removeAction(menu->actions()[position]);
    }
    greySubMenusWithoutCommands(menu);
    return menu;
}

void CWorkSpaceBar::OnContextMenu(QPoint screen)
{
    QMenu* menu = BuildContextMenu();
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(screen);
}

void CWorkSpaceBar::OnExtensionCommand(int id)
{
    ComPtr<IKvCommand> command;
    for (auto& [entryId, c] : commandEntries)
        if (entryId == id) {
            command = c;
            break;
        }
    commandEntries.clear();
    if (command)
        if (CKestrava3View* v = view()) v->SetCurrentMapTool(command.get());
}

bool CWorkSpaceBar::CommandEnabled(int id)
{
    switch (id) {
    case kCmdExpandAll:
    case kCmdCollapseAll:
    case kCmdSelectAllLayers:
        return GetSelectedLayer().query<IMap>() != nullptr;
    case kCmdLayerProperties:
        return OnUpdateLayerProperties();
    case ID_MAPFRAME_IMPORT_LAYER_FILE:
        return CanImportLayerFile();
    case ID_MAPFRAME_EXPORT_LAYER_FILE:
        return CanExportAllLayers();
    case ID_LAYER_EXPORT_LAYER_FILE:
        return CanExportSelectedLayers();
    case ID_MAPFRAME_NEW_FEATURE_LAYER:
        return GetSelectedLayer().query<ILayerGroup>() != nullptr;
    case ID_LAYER_EXPORT_SYMBOLOGY:
    case ID_LAYER_IMPORT_SYMBOLOGY:
    case ID_GROUP_IMPORT_SYMBOLOGY:
        return true;
    default: {
        bool known = false;
        bool enabled = layerCommandEnabled(id, known);
        if (!known) enabled = rasterCommandEnabled(id, known);
        if (!known) enabled = conversionCommandEnabled(id, known);
        if (!known) enabled = hyperlinkCommandEnabled(id, known);
        if (!known) enabled = mapFrameCommandEnabled(id, known);
        if (!known) enabled = addCommandEnabled(id, known);
        if (!known) enabled = selectionCommandEnabled(id, known);
        if (!known) enabled = joinCommandEnabled(id, known);
        if (!known) enabled = relateCommandEnabled(id, known);
        if (!known && id == ID_LAYER_OPEN_TABLE) {
            known = true;
            enabled = CanOpenTable();
        }
        // The other commands of these menus come with their own features.
        return known && enabled;
    }
    }
}

void CWorkSpaceBar::RunCommand(int id)
{
    if (!CommandEnabled(id)) return;
    ComPtr<IUnknown> selected = GetSelectedLayer();
    switch (id) {
    case kCmdExpandAll:
        contentsControl_->expandObject(selected.get());
        break;
    case kCmdCollapseAll:
        contentsControl_->collapseObject(selected.get());
        break;
    case kCmdSelectAllLayers:
        tree_->SelectChildren(selected.get());
        tree_->viewport()->update();
        break;
    case kCmdLayerProperties:
        ShowLayerProperties(selected.query<IMapLayer>().get());
        break;
    case ID_MAPFRAME_IMPORT_LAYER_FILE:
        OnImportLayerFile();
        break;
    case ID_MAPFRAME_EXPORT_LAYER_FILE:
    case ID_LAYER_EXPORT_LAYER_FILE:
        OnExportLayerFile(id == ID_MAPFRAME_EXPORT_LAYER_FILE);
        break;
    case ID_MAPFRAME_NEW_FEATURE_LAYER:
        OnNewFeatureLayer();
        break;
    case ID_LAYER_EXPORT_SYMBOLOGY:
        OnExportSymbology();
        break;
    case ID_LAYER_IMPORT_SYMBOLOGY:
        OnImportSymbology();
        break;
    case ID_GROUP_IMPORT_SYMBOLOGY:
        OnImportSymbologyToLayers();
        break;
    case ID_LAYER_OPEN_TABLE:
        OnOpenTable();
        break;
    default:
        runLayerCommand(id);
        runRasterCommand(id);
        runConversionCommand(id);
        runHyperlinkCommand(id);
        runMapFrameCommand(id);
        runAddCommand(id);
        runSelectionCommand(id);
        runJoinCommand(id);
        runRelateCommand(id);
        break;
    }
}

bool CWorkSpaceBar::CommandChecked(int id) { return selectionCommandChecked(id); }

void CWorkSpaceBar::ShowLayerProperties(IMapLayer* layer)
{
    if (layer) ShowObjectProperties(layer, PropertiesSite(layer));
}

ObjectPropertiesSite CWorkSpaceBar::PropertiesSite(IUnknown* object)
{
    ObjectPropertiesSite site;
    ComPtr<IMapLayer> layer = kv::com::query<IMapLayer>(object);
    if (!layer) return site;
    site.parent = this;
    site.companions = {contentsControl_.query<IUnknown>()};
    site.pageIds = LayerPropertyPages(layer.get());
    site.prepare = [this](CKvPropertySheet& sheet) {
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            if (auto* host = dynamic_cast<CKvPropertyPage*>(sheet.GetPage(i))) {
                if (auto* general = dynamic_cast<LayerGeneralPage*>(host->olePage()))
                    general->currentScale = [this] { return tree_ ? tree_->currentScaleDenominator() : 0.0; };
                if (auto* labels = dynamic_cast<LayerLabelsPage*>(host->olePage()))
                    labels->selectSymbol = [this](QWidget* parent, const std::string& kind, ISymbol* current) {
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
        if (tree_) tree_->RebuildLayerNode(layer.get());
        refreshMainFrame();
        if (CKestrava3View* v = view()) v->SetDocumentModified();
    };
    // A changed layer that draws shows in the image analysis pane as well.
    site.changed = [this, layer] {
        auto status = layer.query<ILayerStatus>();
        if (tree_ && tree_->hooks.showLayerInImageAnalyzer && status && status->valid())
            tree_->hooks.showLayerInImageAnalyzer(layer.get());
        if (CKestrava3View* v = view()) v->SetDocumentModified();
    };
    return site;
}

std::vector<std::string> CWorkSpaceBar::LayerPropertyPages(IMapLayer* layer)
{
    // The layer pages are made by class id, as the pages of other objects.
    static const bool registered = [] {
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
