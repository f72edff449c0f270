#pragma once
// The General page of a map's properties: name, comment, map and display
// units, background and reference scale of the map and its frame.
#include <QPointer>
#include <vector>

#include "panes/MapPropFrame.h"
#include "engine/carto/IMap.h"

class CScaleCombo2;
class CSymbolButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

inline constexpr const char* kMapGeneralPageId = "{CDC52430-4FF5-4EC0-8F14-2EEB99DA36FB}";

// Unit codes the two lists offer, in list order: the map units leave out the
// two degree-minute formats, which are display formats only.
const std::vector<int>& MapUnitListCodes();
const std::vector<int>& DisplayUnitListCodes();

class CMapPropGeneral : public MapPropertyPage {
public:
    QString Title() const override;
    void Activate(QWidget* parent, const QRect& rect, bool modal) override;
    bool Apply() override;


private:
    void OnSymbolChanged();
    QLineEdit* name_ = nullptr;
    QPlainTextEdit* comment_ = nullptr;
    QComboBox* mapUnitList_ = nullptr;
    QComboBox* displayUnitList_ = nullptr;
    CSymbolButton* backgroundButton_ = nullptr;
    CScaleCombo2* referenceScaleBox_ = nullptr;
};
