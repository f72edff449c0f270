// The status bar's coordinate-system pane: the shown map's system as a short
// label, and a click on it that opens the map's coordinate system.
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include "app/CMainFrame.h"
#include "document/CKestrava3View.h"
#include "engine/display/IDisplay.h"
#include "platform/com/ComError.h"

QString FormatCoordinateSystemLabel(ISpatialReference* sr)
{
    ISpatialReference* shown = nullptr;
    kv::com::ComPtr<ISpatialReference> projected = kv::com::query<IProjectedCoordinateSystem>(sr);
    kv::com::ComPtr<ISpatialReference> geographic = kv::com::query<IGeographicCoordinateSystem>(sr);
    shown = projected ? projected.get() : geographic.get();
    if (!shown) return {};
    if (!shown->authority().empty())
        return QStringLiteral("%1 : %2").arg(QString::fromStdString(shown->authority())).arg(shown->code());
    return QString::fromStdString(shown->name());
}

void CMainFrame::ShowCoordinateSystemName()
{
    CKestrava3View* view = mapViewWnd();
    auto display = view ? view->GetDisplay() : kv::com::ComPtr<IDisplay>();
    if (!display) throw kv::com::ComError(E_POINTER, IDisplay::iid, "The map view has no display.");
    auto t = display->transformation();
    SetPaneText(1, FormatCoordinateSystemLabel(t ? t->spatialReference().get() : nullptr));
}

namespace {
class PaneClick : public QObject {
public:
    PaneClick(CMainFrame* frame, QObject* parent) : QObject(parent), frame_(frame) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::MouseButtonPress || static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton)
            return false;
        // Consumed with or without a map view to open it for.
        if (frame_->mapViewWnd() && frame_->coordinateSystemPaneClicked) frame_->coordinateSystemPaneClicked();
        return true;
    }

private:
    CMainFrame* frame_;
};
}  // namespace

void CMainFrame::WatchCoordinateSystemPane()
{
    if (QLabel* pane = statusPane(1)) pane->installEventFilter(new PaneClick(this, pane));
}
