#pragma once
// Merge (dialog 8400): which of the selected features keeps its identity and
// values and receives the merged shape.
#include <vector>

#include "app/CKvDialog.h"
#include "engine/data/IFeature.h"
#include "platform/com/ComPtr.h"

class CKestrava3View;
class QListWidget;
class QPushButton;

class CDlgMerge : public CKvDialog {
    Q_OBJECT
public:
    CDlgMerge(std::vector<kv::com::ComPtr<IFeature>> features, CKestrava3View* view);

    // The position in the list of the chosen feature (set by OK).
    int m_chosen = -1;
    // The field whose value is shown beside each identifier (-1: none).
    int m_shownField = -1;

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void entryChosen();

    CKestrava3View* view_;
    QListWidget* list_;
    QPushButton* ok_;
    std::vector<kv::com::ComPtr<IFeature>> features_;
};
