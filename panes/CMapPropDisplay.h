#pragma once
// The Display page of a map's properties: keeping the map at a fixed scale or
// extent, clipping its drawing to an extent or to shapes, and the extent of
// the Full Extent command.
#include <QPointer>
#include <functional>
#include <vector>

#include "panes/MapPropFrame.h"
#include "engine/carto/IMap.h"

class CDlgSelectExtent;
class CScaleCombo2;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QWidget;

inline constexpr const char* kMapDisplayPageId = "{5139C201-0FF7-4FC5-9BD4-9897F4511F57}";

class CMapPropDisplay : public MapPropertyPage {
public:
    QString Title() const override;
    QSize Size() const override { return {440, 340}; }
    void Activate(QWidget* parent, const QRect& rect, bool modal) override;
    // Checks first (a fixed scale above 0, a clip ring that encloses an
    // area); a refused page stores nothing and keeps the sheet open.
    bool Apply() override;

    // Select Shape: asks for shapes and rebuilds the frame's mask rings at once.
    void OnSelectShape();

    kv::com::ComPtr<IEnvelope> chosenFixedExtent;
    kv::com::ComPtr<IEnvelope> chosenFullExtent;

private:
    void updateEnabled();
    // The Select Extent dialog with an initial envelope; the new one, or
    // none when cancelled.
    kv::com::ComPtr<IEnvelope> selectExtent(IEnvelope* initial);
    // The frame's extents when the page opened: left unchosen, the frame's
    // own are kept, also when another page moved them into a new system.
    kv::com::ComPtr<IEnvelope> openedFixedExtent_;
    kv::com::ComPtr<IEnvelope> openedFullExtent_;
    QPointer<QWidget> parent_;
    QCheckBox* keepExtent_ = nullptr;
    QRadioButton* fixedScale_ = nullptr;
    QRadioButton* fixedExtent_ = nullptr;
    CScaleCombo2* scaleBox_ = nullptr;
    QPushButton* fixedExtentButton_ = nullptr;
    QCheckBox* clip_ = nullptr;
    QPushButton* shapeButton_ = nullptr;
    QCheckBox* defineFull_ = nullptr;
    QPushButton* fullExtentButton_ = nullptr;
};
