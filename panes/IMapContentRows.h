#pragma once
// The map contents tree as the painter of its rows (ContentDelegate) sees it:
// the row geometry, the state a row is drawn from, and where an edited label
// goes. The delegate is made by the tree but is not part of it; it knows the
// tree only through this face, which the tree (CKvMapContent) implements.
#include <QModelIndex>
#include <QPolygon>
#include <QString>

#include "engine/carto/IMap.h"
#include "platform/com/ComPtr.h"

class QTreeWidgetItem;
class QWidget;

namespace kv::panes {

class IMapContentRows {
public:
    enum : int {
        // One text line of a row, and the column of check boxes and patches left of the labels.
        kRowHeight = 20,
        kPatchWidth = 22,
    };

    // The tree's widget (the delegate's parent, and the style its pictures are drawn with).
    virtual QWidget* rowsWidget() = 0;
    // The row of a model index (none for an invalid one).
    virtual QTreeWidgetItem* itemOf(const QModelIndex& index) const = 0;
    // The row that would take a drop now (drawn highlighted); none.
    virtual QTreeWidgetItem* dropHighlight() const = 0;
    // The map drawn in bold, with the suffix while there are several map frames.
    virtual kv::com::ComPtr<IMap> shownMap() const = 0;
    virtual int mapFrameCount() const = 0;
    virtual QString activeMapSuffix() const = 0;
    // The scale denominator layers are greyed by (0: unknown, all in range).
    virtual double currentScaleDenominator() const = 0;
    // Custom patch shapes of fill and line entries (empty: the symbol's preview).
    virtual const QPolygon& fillLegendPath() const = 0;
    virtual const QPolygon& lineLegendPath() const = 0;
    // The label the editor starts with, and the edited one handed back.
    virtual QString labelBeforeEdit() const = 0;
    virtual void OnEndLabelEdit(QTreeWidgetItem* item, const QString& text) = 0;

protected:
    // Not deleted through the face: the tree is a widget with its own owner.
    ~IMapContentRows() = default;
};

}  // namespace kv::panes
