#pragma once
// The Spatial Join dialog: a source layer, a join layer (of the map, or read
// from files with Load), the relation on the option page of their geometry
// kinds, and the output file. OK runs the join
// in a job with progress; Cancel stops it and takes the partial file away.
#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "tools/CToolRunDialog.h"
#include "engine/carto/IMap.h"
#include "platform/com/ComPtr.h"

class CDlgSpatialJoinOP;
class CLayerComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

class CDlgSpatialJoin : public CToolRunDialog {
    Q_OBJECT
public:
    CDlgSpatialJoin(IMap* map, QWidget* parent = nullptr);

    // The file written, after OK.
    QString outputPath() const { return written_; }
    // The page shown (-1 none).
    int pageIndex() const { return page_; }
    // After OK: the statistics fields of the file written, each with the name to show for it.
    const std::vector<std::pair<std::string, std::string>>& displayNames() const { return displayNames_; }

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void OnSourceChanged();
    void OnJoinChanged();
    void OnBrowse();
    void OnLoad();

    kv::com::ComPtr<IMap> map_;
    CLayerComboBox* join_;
    CLayerComboBox* source_;
    QLineEdit* output_;
    QPushButton* browse_;
    QPushButton* load_;
    QPushButton* ok_ = nullptr;
    QStackedWidget* pages_;
    std::vector<CDlgSpatialJoinOP*> pageList_;
    QProgressBar* progress_;
    int page_ = -1;
    QString written_;
    std::vector<std::pair<std::string, std::string>> displayNames_;
};
