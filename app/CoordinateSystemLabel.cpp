// The status bar's coordinate-system pane: the shown map's system as a short
// label, and a click on it that opens the map's coordinate system; a click on
// the Go To XY icon beside it opens Go To XY.
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <functional>

#include "app/CMainFrame.h"
#include "document/CKestrava3View.h"
#include "document/IMapContents.h"
#include "engine/display/IDisplay.h"
#include "platform/com/ComError.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"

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
// A left click on a status pane: consumed, whatever it opens.
class PaneClick : public QObject {
public:
    PaneClick(std::function<void()> clicked, QObject* parent) : QObject(parent), clicked_(std::move(clicked)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::MouseButtonPress || static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton)
            return false;
        clicked_();
        return true;
    }

private:
    std::function<void()> clicked_;
};
}  // namespace

void CMainFrame::WatchCoordinateSystemPane()
{
    if (QLabel* pane = statusPane(1))
        pane->installEventFilter(new PaneClick(
            [this] {
                if (mapViewWnd()) mapContents().showCoordinateSystemProperties();
            },
            pane));
    // The icon pane runs Edit > Go To XY, which the map windows provide.
    if (QLabel* pane = statusPane(3))
        pane->installEventFilter(new PaneClick([this] { router()->execute(kv::ids::ID_EDIT_GO_TO_XY); }, pane));
}
