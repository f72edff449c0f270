#pragma once
// The attribute table of a feature layer: one grid row per feature of the
// layer (all of them, or only the selected ones), read page by page. Marking
// rows selects their features on the map, and the layer's selection marks
// the rows; the window follows the layer's selection events.
#include <QPointer>
#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "document/EventSink.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/data/IEditOperation.h"
#include "tables/RowKeyReading.h"
#include "tables/LayerTableWindow.h"

class QProgressDialog;

class CDlgTable : public kv::tables::LayerTableWindow, private IFeatureEditObserver {
    Q_OBJECT
public:
    explicit CDlgTable(QWidget* parent = nullptr);
    ~CDlgTable() override;

    // Binds the window to a layer shown by the map frame of that identifier.
    void SetLayer(IFeatureLayer* layer, int32_t mapId);
    kv::com::ComPtr<IFeatureLayer> layer() const override { return layer_; }
    int32_t mapId() const override { return mapId_; }
    // The application object handed over by the creator.
    void SetApplication(IUnknown* app) { app_ = app; }

    void UpdateCaption();
    // True while the layer takes part in the edit session of its map frame.
    bool IsEditable() override;
    void ReloadTableGrid(bool rebuildColumns);
    void ReloadGrid(bool rebuildColumns) override { ReloadTableGrid(rebuildColumns); }
    // After undo or redo: the rows of the features edited since the rows
    // were read are brought up to date (rows of features gone leave, rows of
    // features back come in), without reading the whole table again; a
    // change the window could not follow reloads it.
    void RefreshEditedRows();
    // Before the document is saved: the column layout goes with the layer.
    void SaveColumnLayout();

    bool CommandEnabled(int id) override;
    void RunCommand(int id) override;

    // While only the selected features are shown, the marks stand for the highlighted ones.
    const std::vector<int32_t>& highlighted() const override { return highlighted_; }
    void SetHighlighted(std::vector<int32_t> ids) override;
    // The row that holds a key, or 0 (every row read first).
    int RowOfKey(int32_t key);
    void RowsReordered() override;
    // A window opening on a large layer draws its first rows while the rest
    // of the keys are read on a worker; these wait for them.
    void EnsureAllRows() override;
    void WhenAllRows(std::function<void()> then) override;
    // Whether rows are still being read.
    bool readingRows() const { return keyReading_ != nullptr; }
    bool sinkConnected() const { return sink_ && sink_->connected(); }
    // The bytes the row keys, marks and key lookup take.
    size_t keyIndexBytes() const { return grid_->keyIndexBytes() + rowOfKey_.capacity() * sizeof(rowOfKey_[0]); }
    // True while the window itself changes the layer's selection.
    bool changingSelection() const { return changingSelection_; }

    void OnGridSelChange() override;
    // The layer's selection changed (its event).
    void OnLayerSelectionChanged();

protected:
    std::optional<kv::engine::FieldValue> RecordValue(int32_t key, int field) override;
    void FillPage(const std::vector<int32_t>& keys, int firstRow) override;
    void TurnFieldOff(int field, int displayColumn) override;
    void OnClosed() override;
    void OnShowModeChanged() override;
    void OnShown() override;
    void StatusCounts(int& records, int& selected) const override;
    bool CanAddFields() override;
    bool WriteCell(int row, int column, const QString& text) override;
    void SortByGridColumn(int column, bool ascending) override;

private:
    void connectSink();
    void disconnectSink();
    // Reads the keys of the rows shown; false when no cursor could be opened.
    // A first showing of every record reads the first rows only and leaves
    // the rest to a reading on a worker where the layer's data allows one.
    bool loadRowKeys(std::vector<int32_t>& keys);
    // The keys read before an opening window draws: its first page's and a margin.
    size_t firstPageRows() const;
    // Starts the worker reading the keys after the first `known` ones.
    bool startKeyReading(IFeatureClass* features, size_t known);
    // Stops the worker; what waited for every row is dropped with it.
    void stopKeyReading();
    void closeReadProgress();
    // A command, once the rows it needs are in.
    void runCommandNow(int id);
    // Appends the keys the worker read since last time; at its end the
    // count, the marks and the status line follow.
    void takeReadKeys();
    int rowOfKnownKey(int32_t key);
    // Marks the rows of the selected (All) or highlighted (Selected) features.
    void markRows();
    // The key filter's name for reading keys only.
    std::string keyFieldName();
    // Follows the edits of the layer's data from the rows just read on.
    void watchEdits();
    void stopWatchingEdits();
    void featuresEdited(const std::vector<int32_t>&) override {}
    void featuresChanged(const FeatureChanges& changes) override;
    void featuresRenumbered(const kv::engine::RenumberedIds&, bool) override { editsUnknown_ = true; }

    kv::com::ComPtr<IFeatureLayer> layer_;
    kv::com::ComPtr<IUnknown> app_;
    int32_t mapId_ = 0;
    kv::com::ComPtr<EventSink<_IFeatureSelectionEvents>> sink_;
    bool changingSelection_ = false;
    std::vector<int32_t> highlighted_;
    // Key -> row lookup, made when first needed after the rows changed.
    std::vector<std::pair<int32_t, int32_t>> rowOfKey_;
    bool keysAscending_ = true;
    // The grid's rows version the lookup above was made for.
    uint32_t lookupRowsVersion_ = 0;
    // The data whose edits the window follows, and the features edited since
    // the rows were read: whether each is there now. Unknown when the window
    // could not follow them (then only a reload brings the rows up to date).
    kv::com::ComPtr<IFeatureEditEvents> watchedEdits_;
    std::map<int32_t, bool> editedRows_;
    bool editsUnknown_ = true;
    std::unique_ptr<kv::tables::RowKeyReading> keyReading_;
    size_t keysTaken_ = 0;
    // After a worker failed: the next reload reads every key here.
    bool readKeysHere_ = false;
    // Edits came while the keys were read: their rows follow once all are in.
    bool refreshWhenRead_ = false;
    // What waits for every row, and the progress window shown meanwhile.
    std::vector<std::function<void()>> whenRead_;
    QPointer<QProgressDialog> readProgress_;
};
