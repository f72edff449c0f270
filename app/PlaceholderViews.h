#pragma once
// Stand-ins for the views that other subsystems provide (map view, ruler
// corner, rulers, page layout): they take their place in the client area and
// the routing chain until the real views are registered.
#include <functional>

#include <QString>

#include "engine/mapexport/MapExport.h"
#include "platform/com/ComPtr.h"
#include "platform/framework/View.h"

struct IGraphicsLayer;
struct IMapElement;
struct ITool;
class QPrinter;

namespace kv::app {

class MapViewPlaceholder : public kv::framework::View {
    Q_OBJECT
public:
    explicit MapViewPlaceholder(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

class RulerCornerPlaceholder : public kv::framework::View {
    Q_OBJECT
public:
    explicit RulerCornerPlaceholder(QWidget* parent = nullptr) : View(parent) {}

protected:
    void paintEvent(QPaintEvent*) override;
};

class RulerViewPlaceholder : public kv::framework::View {
    Q_OBJECT
public:
    explicit RulerViewPlaceholder(QWidget* parent = nullptr) : View(parent) {}
    bool vertical = false;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The page layout's place in the frame; the page-layout module's view
// derives from it and takes its place (ILayoutProvider::makeLayoutView).
class LayoutViewPlaceholder : public kv::framework::View {
    Q_OBJECT
public:
    explicit LayoutViewPlaceholder(QWidget* parent = nullptr);
    // The rulers switch of the layout (command ID_VIEW_RULERS).
    bool showRulers = true;
    // Draws the page again (its maps changed).
    virtual void refreshPage() { update(); }
    // The page point (millimetres from the sheet's lower left corner, y up)
    // under a point of the view; false while there is no page.
    virtual bool pagePointAt(const QPoint&, double&, double&) const { return false; }
    // The unit page positions are shown in: 0 inches, 1 centimetres, 2 millimetres.
    virtual int pageUnit() const { return 2; }
    // The paper of the page in millimetres; false while there is no page.
    virtual bool exportPaperSize(double&, double&) { return false; }
    // The page to export at dpi (no pixels while there is none). Until
    // endPageExport the view does not repaint and its map frames draw
    // their maps for the export rather than screen pictures.
    virtual kv::engine::PictureSource pageExportSource(int) { return {}; }
    virtual void endPageExport() {}
    // The scale at which the page shows the current map's frame (a ratio,
    // 1 / denominator), 0 without one; setting it zooms the frame's map about
    // its centre (false when there is no frame or it is locked).
    virtual double frameScaleRatio() { return 0; }
    virtual bool setFrameScale(double) { return false; }

    // The Draw toolbar on the page. The graphics its tools and controls work
    // on, held by the view (none while the page cannot take graphics).
    virtual IGraphicsLayer* drawingGraphics() const { return nullptr; }
    // Makes a drawing tool the page's current tool (none: no tool); false
    // when the page has no place for tools or the current tool stays.
    virtual bool setDrawingTool(ITool*) { return false; }
    // A graphic drawn on the page with the tool of the command: it joins the
    // page in page units, selected, as one undo step.
    virtual void addDrawnElement(IMapElement*, int) {}
    // Runs change on each selected graphic of the page; those it changed
    // (it answers true) form one undo step. The number changed.
    virtual int changeSelectedGraphics(const std::function<bool(IMapElement*)>&) { return 0; }
    // The sheet's size against A4 (texts drawn on the page grow with it).
    virtual double pageScaleToA4() { return 1; }
    // Prints the page on the printer without a dialog; false when nothing
    // was printed (no page).
    virtual bool printPageOn(QPrinter&) { return false; }
    // The print job of automation clients: started on a printer set up as
    // settings under documentName, ending one still open (false when the
    // printer cannot start or there is no page); a sheet of the page for each
    // printJobPage (false without a job); ended by endPrintJob, the next start
    // or the view's end.
    virtual bool startPrintJob(const QPrinter&, const QString&) { return false; }
    virtual bool printJobPage() { return false; }
    virtual void endPrintJob() {}
    // Prints the map of the frame stored under mapId (else the first) in a
    // document file that is not opened, on a page of its own; false with the
    // reason naming the file in *error when nothing was printed.
    virtual bool printDocumentFileMap(const QString& path, int, QPrinter&, QString* error)
    {
        if (error) *error = QStringLiteral("\"%1\" was not printed: there is no page layout to print it through.").arg(path);
        return false;
    }
    // The page's tracking layer: graphics of the moment drawn above the page,
    // in page millimetres (none without a page).
    virtual IGraphicsLayer* trackingGraphics() const { return nullptr; }
    // The page's track target (answers ITrackTarget; none without a page).
    virtual kv::com::ComPtr<IUnknown> trackTarget() const { return {}; }
    // The page's display (answers IDisplay; none without a page).
    virtual kv::com::ComPtr<IUnknown> pageDisplay() const { return {}; }
    // The page's print setup (modal): the printer, paper and orientation the
    // next print takes; true when confirmed.
    virtual bool printSetup() { return false; }
    // The page zoom as a factor (1 is 100 %), 0 without a page; setting it
    // takes a percentage, which the page clamps.
    virtual double paperScale() const { return 0; }
    virtual void setPaperScale(int) {}
    // Reads a layout template onto the page, or writes the page as one;
    // false with the reason when nothing was read or written.
    virtual bool loadTemplate(const QString&, QString* error)
    {
        if (error) *error = QStringLiteral("There is no page layout.");
        return false;
    }
    virtual bool saveTemplate(const QString& path, QString* error) { return loadTemplate(path, error); }

Q_SIGNALS:
    // The mouse moved over the page: the view point under it and the page
    // point there (see pagePointAt).
    void pagePointerMoved(QPoint device, double x, double y);

protected:
    void paintEvent(QPaintEvent*) override;
};

// Two-by-two grid of the page layout: row 0 and column 0 hold the rulers.
class RulerSplitter : public QWidget {
    Q_OBJECT
public:
    explicit RulerSplitter(QWidget* parent = nullptr) : QWidget(parent) {}
    void setPane(int row, int column, QWidget* w);
    QWidget* pane(int row, int column) const { return panes_[row][column]; }
    void SetRowInfo(int row, int ideal)
    {
        if (row == 0) rowHeight_ = ideal;
    }
    void SetColumnInfo(int column, int ideal)
    {
        if (column == 0) columnWidth_ = ideal;
    }
    int rowHeight() const { return rowHeight_; }
    int columnWidth() const { return columnWidth_; }
    void RecalcLayout();

protected:
    void resizeEvent(QResizeEvent*) override { RecalcLayout(); }

private:
    QWidget* panes_[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    int rowHeight_ = 18;
    int columnWidth_ = 18;
};

}  // namespace kv::app
