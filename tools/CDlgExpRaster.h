#pragma once
// The Export Raster dialog: writes the cells of a raster layer inside an
// extent (the layer's, the map's view snapped to the layer's cells, or typed)
// at a chosen cell size or number of columns and rows, in the map's
// coordinate system, to a new raster file: the cells' values, or the colours
// the layer is drawn in. OK writes the file in a job with progress in the
// dialog and Cancel; a failure is told and the dialog stays open.
#include <QString>

#include "engine/carto/IRasterLayer.h"
#include "engine/geometry/ISpatialReference.h"
#include "platform/com/ComPtr.h"
#include "tools/CToolRunDialog.h"

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class CDlgExpRaster : public CToolRunDialog {
    Q_OBJECT
public:
    CDlgExpRaster(IRasterLayer* layer, QWidget* parent = nullptr);

    // A path handed in by the caller replaces the proposal (before the dialog shows).
    void setPresetPath(const QString& path) { preset_ = path; }
    // The file written, after OK.
    QString outputPath() const { return written_; }
    // Whether the colours as drawn were written (the new layer then keeps
    // its own drawing).
    bool displayedColours() const;

    // The extent choices and size modes, as the radio buttons number them.
    enum Extent { kView = 0, kLayer = 1, kCustom = 2 };
    enum SizeMode { kCellSize = 0, kRasterSize = 1 };
    void SetExtentChoice(Extent choice);
    void SetSizeMode(SizeMode mode);

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    // The fields from the edits (false when one is not a number) and back.
    bool readControls();
    void writeControls();
    // Columns and rows, or the cell sizes, from the extent (by the size mode).
    void RecalcOutputSize();
    // Columns (or rows) typed: the cell size follows, and with square cells
    // the other cell size and count too.
    void OnCountTyped(bool columns);
    // A cell width (or height) typed: the count follows, likewise.
    void OnCellTyped(bool width);
    void OnBrowse();
    void fillSourceList(int bands, int pixelType);

    kv::com::ComPtr<IRasterLayer> layer_;
    kv::com::ComPtr<ISpatialReference> mapSr_;
    QString preset_;
    QString written_;
    // Layer extent in the map's system, and the source's size in cells.
    double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    int sourceColumns_ = 0, sourceRows_ = 0;
    // The fields the edits show.
    double left_ = 0, bottom_ = 0, right_ = 0, top_ = 0;
    int columns_ = 0, rows_ = 0;
    double cellWidth_ = 0, cellHeight_ = 0;
    Extent extent_ = kLayer;
    SizeMode sizeMode_ = kCellSize;

    QTreeWidget* sourceList_;
    QRadioButton* extentButtons_[3];
    QLineEdit* leftEdit_;
    QLineEdit* bottomEdit_;
    QLineEdit* rightEdit_;
    QLineEdit* topEdit_;
    QRadioButton* sizeButtons_[2];
    QLineEdit* columnsEdit_;
    QLineEdit* rowsEdit_;
    QLineEdit* cellWidthEdit_;
    QLineEdit* cellHeightEdit_;
    QCheckBox* square_;
    QCheckBox* forceRgb_;
    QCheckBox* useDisplay_;
    QLineEdit* output_;
    QPushButton* browse_;
    QProgressBar* progress_;
};

// Export Raster of a raster layer: the dialog (with the preset path when one
// is given); after the file was written, offers to add it to the active map,
// drawn as the source layer is.
void ExportRasterLayer(const QString& presetPath, IRasterLayer* layer);
