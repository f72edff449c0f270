#pragma once
// The program started as a user starts it, with its main frame shown at a
// known size: the frame, its map view and the document.
#include <QAction>
#include <QCoreApplication>
#include <memory>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "platform/framework/CommandRouter.h"

namespace kv::test {

struct ShownProgram {
    std::unique_ptr<CKestrava3App> app;
    CMainFrame* frame = nullptr;
    CKestrava3View* view = nullptr;
    CKestrava3Doc* doc = nullptr;

    bool start(QSize size = QSize(1000, 700))
    {
        app = std::make_unique<CKestrava3App>(QStringList{QStringLiteral("Kestrava")});
        if (!app->InitInstance()) return false;
        frame = app->mainFrame();
        if (!frame) return false;
        frame->resize(size);
        frame->show();
        QCoreApplication::processEvents();
        view = frame->mapViewWnd();
        doc = qobject_cast<CKestrava3Doc*>(app->document());
        return view && doc;
    }
    // A command's state as its update handlers give it now.
    bool enabled(int id) { return updated(id)->isEnabled(); }
    bool checked(int id) { return updated(id)->isChecked(); }
    QAction* updated(int id)
    {
        QAction* a = frame->router()->action(id);
        frame->router()->updateAction(a);
        return a;
    }
    // Changes made by a test are no reason to ask at the end. A fixture may
    // have ended the program already, and the document with it.
    ~ShownProgram()
    {
        if (app)
            if (auto* live = app->document()) live->SetModifiedFlag(false);
    }
};

}  // namespace kv::test
