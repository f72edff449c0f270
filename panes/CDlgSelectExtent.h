#pragma once
// Select Extent: a rectangle in map coordinates from the current display
// extent, the outline of a layer's features, the outline of the map's
// graphics, or four typed coordinates; the shapes of the features or graphics
// used come back too, so that the caller can clip the map to them.
#include <QString>
#include <vector>

#include "app/CKvDialog.h"
#include "engine/elements/IElements.h"
#include "engine/geometry/IGeometry.h"

class CKestrava3View;
class CLayerComboBox;
class CNumEdit;
class QComboBox;
class QRadioButton;

class CDlgSelectExtent : public CKvDialog {
    Q_OBJECT
public:
    enum Mode { kDisplayExtent = 0,
                kFeatureOutline = 1,
                kGraphicsOutline = 2,
                kCustom = 3 };
    enum Choice { kAll = 0,
                  kVisible = 1,
                  kSelected = 2 };

    CDlgSelectExtent(QWidget* parent, CKestrava3View* view);

    // In: the window title (empty keeps "Select Extent") and the initial
    // rectangle (none for a fresh choice). Out after OK: the rectangle, the
    // shapes used, the option and the list choice.
    QString title;
    kv::com::ComPtr<IEnvelope> envelope;
    std::vector<kv::com::ComPtr<IGeometry>> shapes;
    int choice = 0;
    int mode = kDisplayExtent;

    struct Graphic {
        kv::com::ComPtr<IMapElement> element;
        bool selected = false;
    };
    std::vector<Graphic> graphics;

    // Rectangles and polygon graphics can outline an extent.
    static bool IsOutlineGraphic(IMapElement* element);

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void UpdateControls();
    void OnLayerChanged();
    bool featureOutline();
    bool graphicsOutline();
    void widen(const WKSEnvelope& e, bool& first);

    CKestrava3View* view_;
    QRadioButton* displayRadio_;
    QRadioButton* featuresRadio_;
    QRadioButton* graphicsRadio_;
    QRadioButton* customRadio_;
    CLayerComboBox* layerList_;
    QComboBox* featureChoice_;
    QComboBox* graphicsChoice_;
    CNumEdit* topEdit_;
    CNumEdit* rightEdit_;
    CNumEdit* bottomEdit_;
    CNumEdit* leftEdit_;
};
