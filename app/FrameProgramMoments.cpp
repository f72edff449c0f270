// The main frame's own reactions to the moments of the program: it takes up
// the document once it is made, resets its bars with each document reset,
// stores the arrangement of its bars when it closes, and follows the end of
// the start and each document made or opened (ProgramMoments). The
// application thus only makes the frame, shows it and closes it; what it
// does itself at these moments (loading extensions, storing its settings)
// it does on the frame's signals.
#include <QByteArray>
#include <QMetaObject>
#include <cstdint>
#include <vector>

#include "app/BarRegistryKeys.h"
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "app/ProfileWorkspace.h"
#include "app/ProgramMoments.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "platform/framework/UiSeam.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryKey.h"

using kv::registry::HKEY_CURRENT_USER;
using kv::registry::Key;

namespace {

// Where the arrangement of the bars and panes is kept between runs.
std::string barArrangementKey() { return WorkspaceSectionPrefix() + "FrameLayout"; }

}  // namespace

void CMainFrame::followProgramMoments()
{
    // A frame made after the start (for an automation client) is not held
    // back by it.
    startupFinished = parts_.moments.started;
    connect(&parts_.moments, &ProgramMoments::startupFinished, this, [this] { onStartupFinished(); });
    connect(&parts_.moments, &ProgramMoments::documentMade, this, [this] { OnDocumentLoaded(); });
    connect(&parts_.moments, &ProgramMoments::documentOpened, this, [this](bool opened) { onDocumentOpened(opened); });
}

void CMainFrame::restoreBarArrangement()
{
    if (auto state = Key::open(HKEY_CURRENT_USER, barArrangementKey()).getBinary(""))
        LoadBarState(QByteArray(reinterpret_cast<const char*>(state->data()), qsizetype(state->size())));
}

void CMainFrame::saveBarArrangement()
{
    const QByteArray state = SaveBarState();
    Key k = Key::create(HKEY_CURRENT_USER, barArrangementKey());
    if (k) k.setBinary("", std::vector<uint8_t>(state.begin(), state.end()));
    // The buttons of the program's own bars are kept too; user toolbars and
    // shortcut keys are not (they travel in documents and templates).
    WriteProfileWorkspace(bars_);
}

void CMainFrame::takeUpDocument()
{
    restoreBarArrangement();
    resize(1200, 760);
    auto* doc = qobject_cast<CKestrava3Doc*>(&parts_.document);
    if (!doc) return;
    if (CKestrava3View* view = mapViewWnd()) doc->setMapView(view);
    // The document's reset (new and open alike) resets the frame too.
    connect(doc, &CKestrava3Doc::frameResetRequested, this, [this](bool first) { onDocumentReset(first); });
    connect(doc, &CKestrava3Doc::frameClosing, this,
            [this](kv::framework::FrameWnd* closing) { onDocumentClosing(closing); });
    if (mapViewWnd()) Q_EMIT mapViewReady();
    WireMapView();
}

void CMainFrame::onDocumentReset(bool firstReset)
{
    if (!firstReset) OnMapView();
    ResetFrameForNewDocument(false);
    // The bars of the previous extensions go; the new ones come docked and hidden.
    RemoveUserToolBars(true);
    Q_EMIT extensionsDue(*this);
    DockExtensionToolBars();
    // Pictures of the screen's size, extension pictures included.
    LoadToolbarIcons(0, 0);
}

void CMainFrame::onDocumentClosing(kv::framework::FrameWnd* closing)
{
    if (closing != this) return;
    closingFlag = true;
    HideToolWindows();
    saveBarArrangement();
    Q_EMIT settingsDue();
}

void CMainFrame::onStartupFinished()
{
    startupFinished = true;
    Q_EMIT framePanes().started(*this);
    // A close asked for while starting is carried out now, once the start has unwound.
    if (closeAfterStartup) QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void CMainFrame::onDocumentOpened(bool opened)
{
    // A stored look read with the document takes effect, and the frame paints again.
    if (!ApplyToolbarParameters(false)) RecalcLayout();
    RedrawAfterWorkspaceRead();
    if (opened) OnDocumentLoaded();
}

void CMainFrame::readProfileWorkspaceOnce()
{
    if (profileWorkspaceRead_) return;
    profileWorkspaceRead_ = true;
    QString error;
    if (!ReadProfileWorkspace(bars_, &error))
        kv::framework::UiSeam::messageBox(error, {}, kv::framework::MB_ICONWARNING, this);
}
