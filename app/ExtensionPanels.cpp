/*
 * Turns an extension's panel object into a docking pane and keeps the ids of those panes. Creation
 * picks an id, lets the panel shape the pane, makes the bar, and only then takes the id and starts
 * the panel. When a bar reports its id released, that id is queued for a later pane, while the
 * entry stays so that the bar object can still be deleted at the end.
 */
#include "app/ExtensionPanels.h"

#include <QDebug>
#include <QImage>

#include "app/CExtPanelBar.h"
#include "app/CExtToolBar.h"
#include "app/ExtensionCalls.h"
#include "platform/framework/FrameWnd.h"

using kv::com::ComPtr;

bool RefuseExtensionBarId(unsigned id, const QString& name)
{
    if (id <= unsigned(CExtToolBar::kLastBarId)) return false;
    qWarning().noquote() << "No bar id left for the extension bar" << name;
    return true;
}

ExtensionPanels::ExtensionPanels(kv::framework::FrameWnd& window, unsigned& nextBarId)
    : QObject(&window), window_(window), nextBarId_(nextBarId)
{
}

int ExtensionPanels::create(IKvDPanelBar* plugin)
{
    if (!plugin) return 0;
    // The id is only looked at here and taken once the bar exists, so a refused or failed pane
    // uses none up.
    const bool reused = !freeIds_.empty();
    const unsigned id = reused ? freeIds_.front() : nextBarId_;
    if (RefuseExtensionBarId(id, QStringLiteral("Ext%1").arg(id))) return 0;
    // What the panel answers while its pane is made only shapes the pane: a
    // failing answer leaves the default.
    KvRect rect{0, 0, 200, 200};
    kv::app::CallExtension([&] {
        const KvRect asked = plugin->InitRect();
        // Left and right both 0 count as no answer, and the 200 by 200 default stays.
        if (asked.left != 0 || asked.right != 0) rect = asked;
    });
    QString caption;
    kv::app::CallExtension([&] { caption = QString::fromStdString(plugin->Caption()).trimmed(); });
    if (caption.isEmpty()) caption = QStringLiteral("Ext%1").arg(id);
    int32_t docking = 0;
    kv::app::CallExtension([&] { docking = plugin->EnableDocking(); });
    QImage icon;
    kv::app::CallExtension([&] { icon = plugin->Image(); });
    auto* bar = new CExtPanelBar;
    if (!bar->Create(window_, caption, rect, id, docking, icon)) {
        delete bar;
        return 0;
    }
    connect(bar, &CExtPanelBar::idReleased, this, [this](unsigned released) { releaseId(released); });
    panels_.push_back({id, bar});
    if (reused)
        freeIds_.erase(freeIds_.begin());
    else
        ++nextBarId_;
    // The pane is recorded and its id taken before the panel's own start code runs, so a nested
    // create() gets another id and an early release finds its entry.
    auto op = kv::com::make<CKvDPanelBarOp>(bar);
    bar->Attach(ComPtr<IKvDPanelBar>(plugin), op);
    kv::app::CallExtension([&] {
        plugin->InitControl(op.get());
        plugin->OnCreate();
    });
    ComPtr<IPropertyPage> page;
    kv::app::CallExtension([&] { page = plugin->PropertyPage(); });
    if (page) bar->ActivatePage(page, rect);
    return 1;
}

int ExtensionPanels::releaseId(unsigned id)
{
    for (Panel& p : panels_) {
        if (p.id != id) continue;
        freeIds_.push_back(id);
        // Zeroing the entry keeps a second release of the same id from queuing it twice. After id
        // 7 is released, the entry holds 0 and the next pane gets a new entry with 7.
        p.id = 0;
        return 1;
    }
    return 0;
}

void ExtensionPanels::removeAll()
{
    for (Panel& p : panels_) {
        if (p.id != 0) p.bar->DestroyWindow();
        delete p.bar;
    }
    panels_.clear();
    freeIds_.clear();
}
