#pragma once
// A ruler of the page layout (the splitter's row 0, column 1 horizontal,
// row 1, column 0 vertical): the sheet's inches or centimetres along its top
// or left edge, and the guides of the page. A click on the ruler's band
// beside the sheet adds a guide there; a guide's marker dragged along the
// ruler moves the guide, dragged off the ruler deletes it.
#include <QPoint>
#include <QString>

#include "app/PlaceholderViews.h"
#include "common/controls/CToolTipEx.h"
#include "layout/PageGuides.h"

class CLayoutView;

class CRulerView : public kv::app::RulerViewPlaceholder {
    Q_OBJECT
public:
    explicit CRulerView(QWidget* parent = nullptr);
    ~CRulerView() override;

    bool horizontal() const { return !vertical; }
    // The page-layout view beside the ruler (the splitter's row 1, column 1).
    CLayoutView* layoutView() const;

    // The band of the ruler along the sheet, in ruler pixels: left and top
    // inside, right and bottom outside. Set on every painting.
    struct Band {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    };
    // Sets the band from the sheet's place in the layout view; false while
    // the page is not set up.
    bool UpdateActiveRect();
    const Band& activeRect() const { return active_; }

    // The guide whose marker is at the ruler point, or -1.
    int GuideAt(int x, int y) const;
    // The page millimetres from the sheet's left (horizontal ruler) or bottom
    // (vertical ruler) edge at a ruler point.
    double PageDistanceAt(int x, int y) const;
    // Adds a guide at the point (none when one is there already) and redraws the page.
    void AddGuideAt(int x, int y);
    // The tip of a guide at the point in the page unit ("2.00 Inches").
    QString GuideTipText(int x, int y) const;
    void ShowGuideTip(int x, int y);
    void HideGuideTip();
    const CToolTipEx& guideTip() const { return tip_; }
    int draggedGuide() const { return dragged_; }

    // Ruler menu commands.
    void OnToggleRulers();
    void OnRemoveAllGuides();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    std::vector<double>* guides() const;
    double pixelsPerMm() const;
    // Drops the guides whose place falls off the sheet (it got smaller or turned).
    void dropGuidesOffSheet();
    void drawMarker(class QPainter& p, int x, int y) const;
    // Ends a marker drag without moving the guide: another button or the
    // ruler's menu takes the mouse, so the release may never come here.
    void cancelDrag();

    Band active_;
    int dragged_ = -1;
    QPoint dragAt_{-10, -10};
    CToolTipEx tip_;
    bool tipCreated_ = false;
};
