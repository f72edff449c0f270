// Files dropped from the desktop on the map view or the frame: one document
// file opens, everything else becomes layers of the active map.
#include <QDropEvent>
#include <QFileInfo>

#include "app/CMainFrame.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "document/IMapContents.h"
#include "platform/framework/DroppedFiles.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using namespace kv::framework;
using namespace kv::ids;

int CMainFrame::OpenDroppedFiles(const QStringList& paths)
{
    CKestrava3View* view = mapViewWnd();
    if (!view || paths.isEmpty()) return 0;
    // The contents' own drag carries the layers' files: they are not added again.
    if (mapContents().contentsDragInProgress()) return 0;
    auto isDocument = [](const QString& path) { return path.endsWith(QLatin1String(".kvd"), Qt::CaseInsensitive); };
    if (paths.size() == 1 && isDocument(paths.front())) {
        Q_EMIT documentFileDropped(paths.front());
        return 2;
    }
    LayerArray before;
    CollectLayers(view->GetActiveMap().query<ILayerGroup>().get(), before, true, false, true);
    // Many files at once: the map contents are rebuilt once at the end rather
    // than for each layer.
    const bool many = paths.size() > 10;
    struct RebuildOnce {
        bool on;
        CKestrava3View* view;
        ~RebuildOnce()
        {
            if (!on) return;
            mapContents().contentsFollowLayers(true);
            mapContents().setContentsMap(view->GetCommandTarget().get());
        }
    } rebuild{many, view};
    if (many) mapContents().contentsFollowLayers(false);
    int added = 0;
    QStringList failures;
    for (const QString& path : paths) {
        QString reason;
        if (view->AddDataFileToMap(nullptr, path, false, &reason)) ++added;
        else if (isDocument(path))
            failures << QStringLiteral("%1: a document opens only when it is dropped alone.").arg(QFileInfo(path).fileName());
        else
            failures << (reason.isEmpty() ? QFileInfo(path).fileName() : reason);
    }
    // Each file that could not be added is named, also when others were.
    if (!failures.isEmpty())
        UiSeam::messageBox(LoadLocalizedString(IDS_FILE_OPEN_FAILED) + QStringLiteral("\n\n") + failures.join(QLatin1Char('\n')),
                           QString(), MB_OK | MB_ICONERROR, this);
    if (added == 0) return 0;
    // Into an empty map the data comes in whole; otherwise the map redraws.
    if (before.empty()) OnZoomExtent(ID_FULL_EXTENT);
    else
        view->RefreshActiveView(0);
    return 1;
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e)
{
    if (!DroppedFilePaths(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e)
{
    const QStringList paths = DroppedFilePaths(e->mimeData());
    if (paths.isEmpty()) return;
    e->acceptProposedAction();
    OpenDroppedFiles(paths);
}
