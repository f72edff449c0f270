#pragma once
// Hyperlinks: the links of one feature of a layer, to add to, remove and
// follow. The feature's own links are written back to the layer in one step
// when the dialog closes, and only when they were changed. Links read from
// the layer's hyperlink field are shown first; they belong to the data and
// are followed but never removed or written.
#include <QPointer>
#include <QStringList>

#include "app/CKvDialog.h"
#include "engine/carto/ILayerExtras.h"

class CKestrava3View;
class QListWidget;
class QPushButton;

class CDlgViewLink : public CKvDialog {
    Q_OBJECT
public:
    // A layer without ILayerHyperlinks raises E_POINTER when the dialog opens.
    CDlgViewLink(IUnknown* layer, int32_t fid, CKestrava3View* view, QStringList fieldLinks = {});
    ~CDlgViewLink() override;

    void OnNew();
    void OnRemove();
    void OnRemoveAll();
    void OnLinkTo();
    void UpdateButtons();
    // However the dialog closes, the changed links go back to the layer.
    void done(int result) override;

    QListWidget* list() const { return list_; }
    bool modified() const { return modified_; }

protected:
    bool OnInitDialog() override;

private:
    // Writes the feature's links back (once, when changed).
    void WriteBack();
    bool isFieldLink(int row) const { return row >= 0 && row < fieldLinks_.size(); }

    kv::com::ComPtr<IUnknown> layer_;
    int32_t fid_;
    QPointer<CKestrava3View> view_;
    QStringList fieldLinks_;
    bool modified_ = false;
    bool written_ = false;
    QListWidget* list_;
    QPushButton* new_;
    QPushButton* remove_;
    QPushButton* removeAll_;
    QPushButton* linkTo_;
};
