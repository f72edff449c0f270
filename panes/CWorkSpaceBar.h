#pragma once
// The "Map" pane of the main frame: hosts the map contents tree, talks to it
// through its contents control, takes the clicks and double clicks the tree
// passes on, shows the context menus of maps and layers and runs the
// commands built so far (the others stay disabled).
#include <QPointer>
#include <QPolygon>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "common/controls/ObjectProperties.h"
#include "common/values/LegendPathText.h"
#include "engine/carto/ILegend.h"
#include "engine/carto/ISymbol.h"
#include "engine/control/ICommands.h"
#include "engine/control/IMapContentCtrl.h"
#include "platform/com/ComPtr.h"

class CKvMapContent;
class CKestrava3View;
class CMainFrame;
class CMapFrameData;
class QMenu;

namespace kv::framework {
struct MenuItem;
struct FileDialogRequest;
}
namespace kv::engine {
struct Symbology;
}

// A file name chosen for saving, with the ending added unless the name
// already ends with it in any case ("roads.KLY" stays, "a.kly.bak" gets it).
QString WithFileEnding(const QString& path, const QString& ending);
// The file to write that a save dialog chose, with the ending added as above
// (the dialog proposes it, so that it asks before replacing that name).
// Empty when cancelled, or when the ending was added after the dialog onto
// the name of a file that exists and the user keeps it.
QString ChooseFileToWrite(kv::framework::FileDialogRequest request, const QString& ending, QWidget* parent);
class CWorkSpaceBar : public QWidget {
    Q_OBJECT
public:
    explicit CWorkSpaceBar(CMainFrame* frame, QWidget* parent = nullptr);
    ~CWorkSpaceBar() override;

    // Creates the tree and its control; 0, or -1 when it could not be made.
    int OnCreate();
    CKvMapContent* tree() const { return tree_; }
    kv::com::ComPtr<IMapContentCtrl2> GetContentsControl() const { return contentsControl_; }

    // The map view's command target (or none) becomes the tree's.
    void SetContentsMap(IUnknown* target);
    // Adds the rows of map frames that have none (documents with several).
    void ListMapFrames();
    // The object of the first marked row (map, layer or legend entry).
    kv::com::ComPtr<IUnknown> GetSelectedLayer() const;
    void ApplyContentsSettings();

    // A name no group layer of the collection (the active map when none) has yet.
    std::string MakeUniqueGroupLayerName(ILayerGroup* collection);

    void OnLegendItemClick(IUnknown* entry);
    void OnItemDoubleClick(IUnknown* entry, IUnknown* layer);

    // Context menus: which one (resource id, 0 none) for the marked rows.
    int ChooseContextMenu();
    // The menu for the marked rows, filled at run time; null when none.
    QMenu* BuildContextMenu();
    void OnContextMenu(QPoint screen);
    int selectedItemCount = 0;
    int selectedLayerCount = 0;
    // Commands that a layer supplied for its own menu (ID_LAYER_COMMAND_FIRST and up).
    std::vector<std::pair<int, kv::com::ComPtr<IKvCommand>>> commandEntries;
    void OnExtensionCommand(int id);
    // Whether the pane carries out a command of its menus now (its item is not grey).
    Q_INVOKABLE bool CommandEnabled(int id);
    // Whether a command of the menus shows a check mark now.
    bool CommandChecked(int id);
    Q_INVOKABLE void RunCommand(int id);
    // The marked rows that are layers, in selection order; the number of marked rows.
    int CollectSelectedLayers(std::vector<kv::com::ComPtr<IMapLayer>>* layers);
    // Creates an empty data set with the New Feature Layer dialog and adds it
    // as a layer to the marked map or group layer.
    void OnNewFeatureLayer();

    // Adding, creating and removing layers (the commands' own file):
    // whether a command is one of them, and enabled; running it.
    bool addCommandEnabled(int id, bool& known);
    void runAddCommand(int id);
    // A new group layer with a name no group of the marked map or group has,
    // visible as the "newlyvisible" setting says, in the marked collection.
    void OnNewGroupLayer();
    // Data files chosen in the Add Data dialog go into the marked map or group.
    void OnAddLayer();
    // Entry id - ID_RECENT_LAYER_FIRST of the recent layers goes into the
    // marked row's map; one that no longer opens is reported and dropped.
    void OnRecentLayer(int id);
    // The marked layers leave their collections, map by map, each after the
    // edit-save prompt; one refresh follows.
    void OnRemoveLayers();
    bool OnUpdateRemoveLayers();
    // Properties of exactly one marked layer.
    bool OnUpdateLayerProperties();
    // The marked layers of each map in tree order, the number per map (maps
    // with none left out) and in all; the number of marked rows met.
    int CollectSelectedLayersByMap(int* total, std::vector<int>* counts, std::vector<kv::com::ComPtr<IMapLayer>>* layers);
    // The recent-layer entries of a menu run their command.
    void connectRecentLayers(QMenu* menu);

    // Layer files: import into the marked map or group; export the layers of
    // the marked map or group, or the marked layers, or all layers of the map.
    bool CanImportLayerFile();
    bool CanExportAllLayers();
    bool CanExportSelectedLayers();
    void OnImportLayerFile();
    void OnExportLayerFile(bool wholeMap);
    // Symbology files: export the marked layer's renderer; apply a file to
    // the marked layer, or to the marked layers and the members of marked groups.
    void OnExportSymbology();
    void OnImportSymbology();
    void OnImportSymbologyToLayers();

    // Picks a symbol for a legend row with the symbol selector: a new symbol,
    // current when taken unchanged, none when cancelled or there is none.
    kv::com::ComPtr<ISymbol> SelectSymbol(QWidget* parent, const std::string& kind, ISymbol* current);
    // Answers the selector in place of the dialog (tests).
    std::function<kv::com::ComPtr<ISymbol>(QWidget* parent, const std::string& kind, ISymbol* current)> selectSymbol;

    // The layer's property sheet; what OK or Apply changed is redrawn and
    // marks the document modified, Cancel alone changes nothing.
    void ShowLayerProperties(IMapLayer* layer);
    // What the object's property sheet gets from the pane: pages, companions, follow-ups.
    ObjectPropertiesSite PropertiesSite(IUnknown* object);
    // The class ids of the pages a layer shows, in tab order.
    static std::vector<std::string> LayerPropertyPages(IMapLayer* layer);

    // The Map Properties sheet of a map (none: the active map), opened on the
    // page of that index (negative: the first); true after OK.
    bool ShowMapProperties(int page, IMap* map);
    // The attribute tables of feature layers: Open Table shows the marked
    // layer's window (made on first use); the pane keeps every open window.
    // A raster layer's attribute table opens with the table contents' windows.
    void OnOpenTable();
    // Whether Open Table has a table to show for the marked layer.
    bool CanOpenTable();
    const std::vector<QPointer<QWidget>>& tableWindows() const { return tableWindows_; }
    // Keeps a window opened elsewhere (Start Editing) with the others.
    void AddTableWindow(QWidget* window);
    // The window showing a layer, or none.
    QWidget* FindTableWindow(IUnknown* layer) const;
    // Reloads every window's grid (mode 1 after undo and redo, else 0).
    void RefreshTableWindows(int mode);
    // The layer's fields changed (a join made or removed): its windows that
    // are not closed read them again, columns and all.
    void ReloadTableWindowsOf(IUnknown* layer);
    // Every window's caption follows its layer's editing state.
    void UpdateTableCaptions(bool editing);
    // Before the document is saved: each window's column layout goes with its layer.
    void SaveTableColumnLayouts();
    // Destroys the windows of a layer (none: every window).
    void CloseTableWindows(IUnknown* layer);

    // Remove and Activate of a map row act on the row's map frame.
    void OnRemoveMapFrame();
    void OnActivateMapFrame();

private:
    void addMenuItems(QMenu* menu, const std::vector<kv::framework::MenuItem>& items);
    void appendLayerCommands(QMenu* menu, ICommandCollection* commands, int& counter);
    CKestrava3View* view() const;
    // Reads a symbology file; false (reported by name) when it cannot be read.
    bool readSymbology(const QString& path, kv::engine::Symbology& out);
    void refreshMainFrame();
    // Commands of the layer rows (zoom, visible scale, group): whether known, and enabled.
    bool layerCommandEnabled(int id, bool& known);
    void runLayerCommand(int id);
    // Commands of raster layer rows (zoom to raster resolution).
    bool rasterCommandEnabled(int id, bool& known);
    void runRasterCommand(int id);
    // Conversions of the marked layer to graphics or mapnotes, and mapnote export.
    bool conversionCommandEnabled(int id, bool& known);
    void runConversionCommand(int id);
    // Commands of the hyperlinks of the marked layer's features.
    bool hyperlinkCommandEnabled(int id, bool& known);
    void runHyperlinkCommand(int id);
    // Commands of the map rows' frames and the Map Properties sheet.
    bool mapFrameCommandEnabled(int id, bool& known);
    void runMapFrameCommand(int id);
    // Selection, selectability and label commands of a feature layer row.
    bool selectionCommandEnabled(int id, bool& known);
    bool selectionCommandChecked(int id);
    void runSelectionCommand(int id);
    // Joins of the marked feature layer: create, remove one, remove all; the
    // Remove sub-menu lists them.
    bool joinCommandEnabled(int id, bool& known);
    void runJoinCommand(int id);
    void fillJoinList(QMenu* menu);
    // Relates of the marked feature layer, the same way.
    bool relateCommandEnabled(int id, bool& known);
    void runRelateCommand(int id);
    void fillRelateList(QMenu* menu);
    // Puts one item per name in place of a Remove list's placeholder.
    void fillRemoveList(QMenu* menu, int firstId, const QStringList& names, const QString& placeholder);
    void zoomToActiveLayers();
    void zoomToBeVisible();
    void setVisibleScale(int id);
    // Group and Ungroup move the layer objects themselves, so their selections
    // and state stay; a failed step leaves every layer in a collection.
    kv::com::ComPtr<ILayerGroup> groupableParent(std::vector<kv::com::ComPtr<IMapLayer>>& layers);
    kv::com::ComPtr<ILegendGroup> ungroupableParent(IMapLayer* group);
    void groupLayers();
    // The layers Turn All Layers On/Off switch: all of the row's map, or the marked ones.
    std::vector<kv::com::ComPtr<IMapLayer>> switchedLayers(int id);
    void switchLayers(int id);
    bool layerMayLeave(IMapLayer* layer);
    // The map frame of the marked map row, or none.
    CMapFrameData* selectedMapFrame();
    void referenceScale(int id);
    void copyLayer();
    void pasteLayer();
    // Copy's layer, never itself in a map: each Paste adds it and keeps a fresh copy.
    kv::com::ComPtr<IMapLayer> copiedLayer_;
    void ungroupLayers();

    CMainFrame* frame_;
    QPointer<CKvMapContent> tree_;
    kv::com::ComPtr<IMapContentCtrl2> contentsControl_;
    std::vector<QPointer<QWidget>> tableWindows_;
    int menuId_ = 0;
};
