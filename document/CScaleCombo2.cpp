/*
 * Keeps the scale only as the text of the edit field: SetScale formats a denominator into it and
 * GetScale parses it back. Opening the list rebuilds the rows around that text, and choosing the
 * current-scale row replaces it with the linked view's scale.
 */
#include "document/CScaleCombo2.h"

#include "common/strings/LocalizedStrings.h"
#include "common/values/Rounding.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/ScaleText.h"
#include "platform/com/ComError.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

CScaleCombo2::CScaleCombo2(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { onActivated(i); });
}

void CScaleCombo2::FillScaleList()
{
    // Clearing and refilling an editable box changes its edit text, so what the user typed is kept
    // here and put back last.
    const QString text = currentText();
    clear();
    if (!noSpecialEntries) {
        addItem(LoadLocalizedString(IDS_NONE));
        addItem(LoadLocalizedString(IDS_CURRENT_SCALE, IDS_CURRENT_SCALE_DEFAULT));
    }
    addItems(ReadScaleList(mapViewSettings().addThousandsSeparators));
    setEditText(text);
}

void CScaleCombo2::showPopup()
{
    FillScaleList();
    QComboBox::showPopup();
}

void CScaleCombo2::SetScale(double denominator)
{
    setEditText(FormatScaleText(denominator, mapViewSettings().addThousandsSeparators));
}

double CScaleCombo2::GetScale() const { return ParseScaleText(currentText()); }

void CScaleCombo2::onActivated(int index)
{
    // With noSpecialEntries, row 1 is an ordinary scale from the list and needs no handling.
    if (index != 1 || noSpecialEntries) return;
    // "<Current Scale>": the main map view's scale, or "<None>" without a system.
    CKestrava3View* view = mapView.data();
    auto t = view ? view->displayTransformation() : kv::com::ComPtr<IDisplayTransformation>();
    if (!t) throw kv::com::ComError(E_POINTER, IDisplayTransformation::iid, "The map view has no display.");
    // The ratio is inverted into a denominator: 0.0001 becomes 10000. A ratio of 0 must skip the
    // division.
    const double v = t->spatialReference() ? t->scaleRatio() : 0.0;
    SetScale(v != 0 ? double(RoundToInt64(1.0 / v)) : 0.0);
}
