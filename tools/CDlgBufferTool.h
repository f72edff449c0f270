#pragma once
// The Buffer dialog: a polygon around every (or every selected) feature of a
// point, line or polygon layer of the map, at a fixed distance or one read
// from a numeric field, written to a new KVG file or shapefile, optionally
// dissolved into one. OK runs the buffer with progress; Cancel stops it,
// removes the partial output and ends the dialog.
#include <QString>

#include "tools/CToolRunDialog.h"
#include "engine/carto/IMap.h"
#include "platform/com/ComPtr.h"
#include "tools/BufferFeatures.h"

class CLayerComboBox;
class CNumEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;


class CDlgBufferTool : public CToolRunDialog {
    Q_OBJECT
public:
    // mapUnit: the active map's unit code, preselected in the unit list.
    CDlgBufferTool(IMap* map, int mapUnit, QWidget* parent = nullptr);

    // The file written, after OK.
    QString outputPath() const { return written_; }

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void OnLayerChanged();
    void OnDistanceMode();
    void OnBrowse();
    // What the distance comes to in the layer's own units, shown beside it.
    void UpdateConverted();
    void setRunning(bool running);
    // After a run: tells what it came to; true when the output was written.
    bool ended(const kv::tools::BufferOutcome& outcome, const QString& path);

    kv::com::ComPtr<IMap> map_;
    int mapUnit_;
    CLayerComboBox* layer_;
    QCheckBox* selectedOnly_;
    QRadioButton* byValue_;
    QRadioButton* byField_;
    CNumEdit* distance_;
    QComboBox* field_;
    QComboBox* unit_;
    QLabel* converted_;
    QRadioButton* normal_;
    QRadioButton* outer_;
    QRadioButton* inner_;
    QLineEdit* output_;
    QPushButton* browse_;
    QCheckBox* dissolve_;
    QComboBox* option_;
    QProgressBar* progress_;
    QString written_;
};
