/*
 * Shows and stores a map's name, comment, units, background and reference scale. Activate fills
 * the controls from the map's properties and from its frame record, and Apply looks the frame up
 * again and writes both. Without a frame only the name, comment and background are stored. Units
 * travel as codes held in the list items, and the reference scale changes form on the way: a
 * fraction in the frame, its denominator in the box. A new background symbol is noticed through an
 * event filter on the page's parent widget.
 */
#include "panes/CMapPropGeneral.h"

#include <QComboBox>
#include <cmath>
#include <functional>
#include <QFormLayout>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/CKvDialog.h"
#include "common/controls/CSymbolButton.h"
#include "common/strings/LocalizedStrings.h"
#include "common/values/Units.h"
#include "document/CKestrava3View.h"
#include "document/CScaleCombo2.h"
#include "panes/MapPropFrame.h"
#include "platform/com/ComError.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "platform/framework/WindowMessages.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {
constexpr int kGeneralTemplateId = 3601;

// Tells the page when its symbol button reports a new symbol.
class SymbolChangeFilter : public QObject {
public:
    SymbolChangeFilter(QObject* parent, std::function<void()> changed) : QObject(parent), changed_(std::move(changed)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (kv::framework::windowMessageOf(e) == kv::framework::WM_KV_SYMBOL_CHANGED) changed_();
        // False lets the message travel on to the widget, as the filter only listens.
        return false;
    }

private:
    std::function<void()> changed_;
};

void fillUnitList(QComboBox* list, const std::vector<int>& codes)
{
    list->clear();
    // The code is kept as item data because the two lists differ in length, so a row number alone
    // does not tell the unit.
    for (int code : codes) list->addItem(GetUnitName(code), code);
}

QFrame* etchedLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
}  // namespace

const std::vector<int>& MapUnitListCodes()
{
    static const std::vector<int> codes = {kUnitUnknown, kUnitMillimeters, kUnitCentimeters, kUnitDecimeters,
                                           kUnitMeters, kUnitKilometers, kUnitInches, kUnitFeet, kUnitYards,
                                           kUnitMiles, kUnitNauticalMiles, kUnitDecimalDegrees, kUnitPoints};
    return codes;
}

const std::vector<int>& DisplayUnitListCodes()
{
    static const std::vector<int> codes = [] {
        std::vector<int> all;
        // This relies on the unit codes being consecutive: a new code between the two ends is
        // offered by itself, one beyond kUnitPoints is not.
        for (int c = kUnitUnknown; c <= kUnitPoints; ++c) all.push_back(c);
        return all;
    }();
    return codes;
}

QString CMapPropGeneral::Title() const { return LoadLocalizedStringWithDefault(IDS_GENERAL, QStringLiteral("General")); }

void CMapPropGeneral::Activate(QWidget* parent, const QRect&, bool)
{
    MapPropFrame found = FindMapPropFrame(map, false);
    isActiveMap = found.isActiveMap;
    CMapFrameData* frame = found.frame;
    auto props = map.query<IMapProperties>();
    kv::com::checkPointer<IMapProperties>(props.get());

    auto* layout = new QVBoxLayout(parent);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    auto add = [&](int labelId, const char* text, QWidget* field, int fieldId, const char* name) {
        kv::framework::setControlId(field, fieldId);
        field->setObjectName(QString::fromLatin1(name));
        form->addRow(QString::fromUtf8(text), field);
        // The label is made by addRow, so it can be given its id only after the row exists.
        kv::framework::setControlId(form->labelForField(field), labelId);
    };
    name_ = new QLineEdit(QString::fromStdString(props->name()), parent);
    add(3602, "&Name:", name_, 1013, "mapName");
    comment_ = new QPlainTextEdit(QString::fromStdString(props->description()), parent);
    comment_->setMaximumHeight(70);
    add(3603, "&Comment:", comment_, 1017, "mapComment");

    mapUnitList_ = new QComboBox(parent);
    fillUnitList(mapUnitList_, MapUnitListCodes());
    add(3604, "&Map Unit:", mapUnitList_, 1027, "mapUnitList");
    displayUnitList_ = new QComboBox(parent);
    fillUnitList(displayUnitList_, DisplayUnitListCodes());
    add(3605, "&Display Unit:", displayUnitList_, 1028, "displayUnitList");
    if (frame) {
        const int mapUnit = frame->GetMapUnit();
        // findData answers -1 for a code the list lacks, such as a degree-minute format in the map
        // unit list, and max turns that into row 0, the unknown unit.
        mapUnitList_->setCurrentIndex(std::max(0, mapUnitList_->findData(mapUnit)));
        // With a coordinate system the map unit follows the system.
        if (found.transformation && found.transformation->spatialReference()) mapUnitList_->setEnabled(false);
        // An unset display unit takes over the map unit, and this goes into the frame on opening,
        // before any Apply.
        if (frame->DisplayUnit == 0 && mapUnit != 0) frame->DisplayUnit = mapUnit;
        displayUnitList_->setCurrentIndex(std::max(0, displayUnitList_->findData(frame->DisplayUnit)));
    }

    form->addRow(etchedLine(parent));
    backgroundButton_ = new CSymbolButton(parent);
    backgroundButton_->setMinimumHeight(28);
    if (auto fill = props->background()) backgroundButton_->setSymbol(fill.query<ISymbol>().get());
    add(3606, "&Background:", backgroundButton_, 1074, "backgroundButton");
    // The parent widget owns the filter, so the page has nothing to delete.
    parent->installEventFilter(new SymbolChangeFilter(parent, [this] { OnSymbolChanged(); }));

    form->addRow(etchedLine(parent));
    referenceScaleBox_ = new CScaleCombo2(parent);
    referenceScaleBox_->mapView = found.view;
    referenceScaleBox_->FillScaleList();
    // The frame keeps a fraction; the box shows its denominator.
    const double fraction = frame ? frame->ReferenceScale : 0.0;
    // A fraction of 0.00004 shows as 25000, and 0 stays 0 for no reference scale. The test also
    // keeps the division away from zero.
    referenceScaleBox_->SetScale(fraction > 0 ? 1.0 / fraction : 0.0);
    add(3607, "&Reference Scale:", referenceScaleBox_, 1138, "referenceScaleBox");
    layout->addStretch(1);
    TranslateWindow(parent, kGeneralTemplateId);
}

void CMapPropGeneral::OnSymbolChanged() { MarkDirty(); }

bool CMapPropGeneral::Apply()
{
    // A page that was never opened has no controls and leaves the map as it is.
    if (!name_) return true;
    MapPropFrame found = FindMapPropFrame(map, true);
    auto props = map.query<IMapProperties>();
    kv::com::checkPointer<IMapProperties>(props.get());
    props->setName(name_->text().toStdString());
    props->setDescription(comment_->toPlainText().toStdString());
    if (CMapFrameData* frame = found.frame) {
        const double denominator = referenceScaleBox_->GetScale();
        // 25000 becomes 0.00004. Zero, negative, infinite and NaN denominators all become 0, no
        // reference scale. One such as 1e-310 passes this test, but its fraction is beyond the
        // range of a double and turns infinite, which the check below catches.
        const double fraction = denominator > 0 && std::isfinite(denominator) ? 1.0 / denominator : 0.0;
        // A denominator so small that its fraction overflows is no scale a document can keep.
        if (!std::isfinite(fraction)) {
            kv::framework::UiSeam::messageBox(
                QStringLiteral("The reference scale 1:%1 cannot be kept: its denominator is too small.").arg(denominator),
                {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, referenceScaleBox_);
            return false;
        }
        // A list that is disabled because of a coordinate system still has its current item, so
        // the unit shown on opening is written back.
        frame->MapUnit = mapUnitList_->currentData().toInt();
        frame->DisplayUnit = displayUnitList_->currentData().toInt();
        frame->SetReferenceScale(fraction);
    }
    // The button holds a general symbol while the map wants a fill, hence the query back to
    // IFillSymbol.
    props->setBackground(backgroundButton_->symbol().query<IFillSymbol>().get());
    if (found.view) {
        found.view->SetDocumentModified();
        // Only the active map is redrawn, while the document counts as modified for any map with a
        // view.
        if (found.isActiveMap) found.view->RefreshActiveView(0);
    }
    return true;
}
