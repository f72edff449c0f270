#pragma once
// A label placer that clients make: it takes every label offered while it
// is addable (it tests no overlap), keeps them in the order they came with
// the union of their outlines, draws them once no longer addable, and moves
// them all by an offset and angle. The map's labelling engine can use it as
// any placer (a rectangle offered is a label without text).
#include <string>
#include <vector>

#include <QRectF>
#include <QRegion>

#include "automation/AutomationInterfaces.h"
#include "automation/UiObjectInterfaces.h"
#include "engine/display/IDisplay.h"

namespace kv::automation {

class CKvDLabelPlacer : public kv::com::DispatchObject<CKvDLabelPlacer, IKvDLabelPlacer, ILabelPlacer, IBusExportable> {
public:
    struct Label {
        QRectF outline;  // device pixels
        double angle = 0;
        std::string text;
    };

    static const kv::com::DispatchTable<CKvDLabelPlacer>& dispatchTable();
    const kv::com::DispatchTableBase& busTable() override { return dispatchTable(); }
    QString busInterface() override;
    QString busPath() override { return QStringLiteral("/LabelPlacers/"); }

    // Keeps the display and starts empty and addable.
    void initial2(IDisplay* display);
    void clearLabels();
    void transferLabels(int32_t dx, int32_t dy, double angle);
    bool addable() const { return addable_; }
    void setAddable(bool on) { addable_ = on; }
    // Takes the label while addable; true when taken.
    bool addLabel(const Label& label);
    // Draws the labels with text on the display, in adding order, once the
    // placer is no longer addable; the number drawn. Outside a drawing of
    // the display they go onto the picture it shows; a display that shows
    // none refuses them with an error.
    int drawLabels();
    const std::vector<Label>& labels() const { return labels_; }
    const QRegion& region() const { return region_; }

    // ILabelPlacer: binding keeps the labels; every rectangle is taken while addable.
    void bind(IDisplay* display) override { display_ = display; }
    bool tryPlace(const QRectF& deviceRect) override { return addLabel({deviceRect, 0, {}}); }
    void occupy(const QRectF& deviceRect) override { addLabel({deviceRect, 0, {}}); }

private:
    kv::com::ComPtr<IDisplay> display_;
    std::vector<Label> labels_;
    QRegion region_;
    bool addable_ = true;
};

}  // namespace kv::automation
