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
#include "panes/IMapContentPane.h"
#include "panes/MapContentsSite.h"
#include "platform/com/ComPtr.h"

class CKvMapContent;
class CKestrava3View;
class CMainFrame;
class CMapFrameData;
class QMenu;

namespace kv::framework {
struct MenuItem;
}

// The pane is the tree's IMapContentPane: what the tree passes on lands here.
class CWorkSpaceBar : public QWidget, private kv::panes::IMapContentPane {
    Q_OBJECT
public:
    explicit CWorkSpaceBar(CMainFrame* frame, QWidget* parent = nullptr);
    ~CWorkSpaceBar() override;

    // Creates the tree and its control; 0, or -1 when it could not be made.
    int OnCreate();
    CKvMapContent* tree() const;
    kv::com::ComPtr<IMapContentCtrl2> GetContentsControl() const { return site_.control; }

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
    void OnExtensionCommand(int id);
    // Whether the pane carries out a command of its menus now (its item is not grey).
    Q_INVOKABLE bool CommandEnabled(int id);
    // Whether a command of the menus shows a check mark now.
    bool CommandChecked(int id);
    Q_INVOKABLE void RunCommand(int id);
    // The marked layers of each map in tree order, the number per map (maps
    // with none left out) and in all; the number of marked rows met.
    int CollectSelectedLayersByMap(int* total, std::vector<int>* counts, std::vector<kv::com::ComPtr<IMapLayer>>* layers);

    // Picks a symbol for a legend row with the symbol selector: a new symbol,
    // current when taken unchanged, none when cancelled or there is none.
    kv::com::ComPtr<ISymbol> SelectSymbol(QWidget* parent, const std::string& kind, ISymbol* current);
    using SymbolChooser = std::function<kv::com::ComPtr<ISymbol>(QWidget* parent, const std::string& kind, ISymbol* current)>;
    // Answers the selector in place of the dialog (tests); none: the dialog again.
    void setSymbolChooser(SymbolChooser chooser) { selectSymbol_ = std::move(chooser); }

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

private:
    // What the tree passes on (IMapContentPane).
    void legendItemClick(IUnknown* entry) override { OnLegendItemClick(entry); }
    void itemDoubleClick(IUnknown* entry, IUnknown* layer) override { OnItemDoubleClick(entry, layer); }
    void contextMenu(QPoint screen) override { OnContextMenu(screen); }
    void zoomToActiveLayers() override;
    bool activeFrameHasFixedScale() override;
    void setDocumentModified() override;
    void openDroppedFiles(const QStringList& files) override;
    bool moveMapFrame(IMap* map, IMap* target) override;
    void setMovingLayers(bool on) override;
    void layersMoved() override;
    void layerChanged(IMapLayer* layer) override;
    void dropFailed(const QString& why) override;

    void addMenuItems(QMenu* menu, const std::vector<kv::framework::MenuItem>& items);
    void appendLayerCommands(QMenu* menu, ICommandCollection* commands, int& counter);
    CKestrava3View* view() const;
    // The recent-layer entries of a menu run their command.
    void connectRecentLayers(QMenu* menu);
    // Puts one item per name in place of a Remove list's placeholder.
    void fillRemoveList(QMenu* menu, int firstId, const QStringList& names, const QString& placeholder);
    // A join command, and what follows when it changed the layer's fields.
    void runJoinCommand(int id);

    // The frame, the tree and its control, as the pane's commands work on them.
    kv::panes::MapContentsSite site_;
    std::vector<QPointer<QWidget>> tableWindows_;
    int menuId_ = 0;
    // What the last ChooseContextMenu counted among the marked rows.
    int selectedItemCount_ = 0;
    int selectedLayerCount_ = 0;
    // Commands that a layer supplied for its own menu (ID_LAYER_COMMAND_FIRST and up).
    std::vector<std::pair<int, kv::com::ComPtr<IKvCommand>>> commandEntries_;
    SymbolChooser selectSymbol_;
};
