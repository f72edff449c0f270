#pragma once
// The small window of the Pixel Viewer tool: the values of one band of the
// raster under the cursor in a square of cells, the centre cell marked, with
// the renderer's reading of the centre pixel.
#include <QWidget>
#include <functional>

#include "engine/geometry/WksTypes.h"
#include "windows/PixelSample.h"

class QComboBox;
class QLabel;
class QTableWidget;

class PixelViewerWindow : public QWidget {
    Q_OBJECT
public:
    // Cells on each side of the centre.
    static constexpr int32_t kRadius = 2;

    explicit PixelViewerWindow(QWidget* parent);

    // Shows the sample taken at map point (display coordinates); held marks
    // a sample that stays until the map is clicked again.
    void showSample(const PixelSample& sample, const WKSPoint& point, bool held);
    // No raster layer in the map.
    void showNoRaster();
    // The band chosen in the band list (0-based), -1 for the renderer's.
    int32_t chosenBand() const { return chosenBand_; }
    // Called when the user picks another band.
    std::function<void()> bandChanged;

    // What the grid shows (for tests): the cell texts row by row.
    QStringList cellTexts() const;
    QString readingText() const;
    QString layerText() const;

private:
    QLabel* layer_;
    QComboBox* bands_;
    QTableWidget* grid_;
    QLabel* place_;
    QLabel* reading_;
    QLabel* hint_;
    int32_t chosenBand_ = -1;
    // The layer whose bands the list shows.
    IRasterLayer* listed_ = nullptr;
};
