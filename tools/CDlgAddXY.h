#pragma once
// The Add XY Data dialog: a stand-alone table of the table contents (or one
// read from a file), its X, Y and optional Z fields and the coordinate system
// of the values; OK asks for the output file and writes one point per row in
// a job while the dialog answers, with progress, Cancel stopping it.
#include <QString>
#include <vector>

#include "engine/carto/IMap.h"
#include "engine/data/IFeature.h"
#include "engine/geometry/ISpatialReference.h"
#include "platform/com/ComPtr.h"
#include "tools/CToolRunDialog.h"

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

class CDlgAddXY : public CToolRunDialog {
    Q_OBJECT
public:
    // tables: the table sources offered at first (the table contents' list);
    // map: whose layers an output path must not replace.
    CDlgAddXY(std::vector<kv::com::ComPtr<IUnknown>> tables, IMap* map, QWidget* parent = nullptr);

    // The file written, after OK.
    QString outputPath() const { return written_; }

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void OnAddTable();
    void OnTableChanged();
    void OnEditCoordinateSystem();
    void addTableSource(IUnknown* source);

    std::vector<kv::com::ComPtr<IUnknown>> offered_;
    kv::com::ComPtr<IMap> map_;
    std::vector<kv::com::ComPtr<ITable>> tables_;  // one per list item
    kv::com::ComPtr<ISpatialReference> sr_;
    int lastTable_ = -1;
    QListWidget* list_;
    QPushButton* addTable_;
    QComboBox* x_;
    QComboBox* y_;
    QComboBox* z_;
    QLabel* srName_;
    QPushButton* editSr_;
    QProgressBar* progress_;
    QPushButton* ok_ = nullptr;
    QString written_;
};
