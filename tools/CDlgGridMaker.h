#pragma once
// The Grid Maker dialog: a polygon layer of rectangular cells over the map's
// visible extent, a layer's extent or one typed in, by a number of columns and
// rows or by a cell size, written to a new KVG file or shapefile. OK writes
// the grid in a job with progress; Cancel stops it and takes the partial
// file away.
#include <QString>

#include "tools/CToolRunDialog.h"
#include "engine/carto/IMap.h"
#include "engine/display/IDisplayTransformation.h"
#include "platform/com/ComPtr.h"
#include "tools/GridMaker.h"

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class CDlgGridMaker : public CToolRunDialog {
    Q_OBJECT
public:
    CDlgGridMaker(IMap* map, IDisplayTransformation* transformation, QWidget* parent = nullptr);

    // The file written, after OK (empty when none was).
    QString outputPath() const { return written_; }

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void OnExtentChanged();
    void OnCountChanged();
    void OnSizeChanged();
    // An extent edit typed into: the extent becomes the user's ("<Custom>").
    void OnExtentTyped();
    void OnExtentEdited();
    void OnMode();
    void OnBrowse();
    void showExtent();
    void showCounts();
    void showSizes();

    kv::com::ComPtr<IMap> map_;
    kv::com::ComPtr<IDisplayTransformation> transformation_;
    std::vector<kv::com::ComPtr<IUnknown>> layers_;  // combo items 1..n
    double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    uint32_t columns_ = 10, rows_ = 10;
    double width_ = 0, height_ = 0;
    QComboBox* extent_;
    QLineEdit* leftEdit_;
    QLineEdit* topEdit_;
    QLineEdit* rightEdit_;
    QLineEdit* bottomEdit_;
    QRadioButton* byCount_;
    QRadioButton* bySize_;
    QLineEdit* columnsEdit_;
    QLineEdit* rowsEdit_;
    QLineEdit* widthEdit_;
    QLineEdit* heightEdit_;
    QLineEdit* output_;
    QPushButton* browse_;
    QPushButton* ok_ = nullptr;
    QProgressBar* progress_;
    QString written_;
};
