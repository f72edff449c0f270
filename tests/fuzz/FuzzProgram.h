#pragma once
// The program itself for harnesses that read through it: the application
// object started as the program starts (its services, templates and main
// frame, shown offscreen), with the files beside the program read from the
// source tree's data folder. The harness links the program as the program
// is linked (kv_link_program), so every part registers itself as it does
// there. Messages and dialogs get the headless answers.
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <cstdlib>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiSeam.h"
#include "tests/fuzz/FuzzApplication.h"

namespace kv::fuzz {

struct FuzzProgram {
    CKestrava3App* app = nullptr;
    CMainFrame* frame = nullptr;
    CKestrava3View* view = nullptr;
    CKestrava3Doc* doc = nullptr;

    // Runs a command of the menus through the frame's routing, as a click does.
    bool run(int id) const { return frame->router()->execute(id); }
    // What the harness changed is no reason to ask to save.
    void forget() const
    {
        if (auto* d = app->document()) d->SetModifiedFlag(false);
    }
};

// Starts the program once per process; aborts when it does not come up with
// its frame, map view and document (the harness would fuzz nothing).
inline FuzzProgram& startProgram(int* argc, char*** argv)
{
    static FuzzProgram program;
    static QApplication* qt = nullptr;
    if (program.app) return program;
    qputenv("KESTRAVA_NO_SPLASH", "1");
    prepareOffscreenEnvironment();
    qt = new QApplication(*argc, *argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kestrava"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Kestrava Desktop"));
    CKestrava3App::SetProgramFolder(QStringLiteral(KV_PROGRAM_FOLDER));
    program.app = new CKestrava3App(QStringList{QStringLiteral("Kestrava")});
    if (!program.app->InitInstance()) std::abort();
    program.frame = program.app->mainFrame();
    program.view = program.frame ? program.frame->mapViewWnd() : nullptr;
    program.doc = qobject_cast<CKestrava3Doc*>(program.app->document());
    if (!program.view || !program.doc) std::abort();
    program.frame->resize(800, 600);
    QCoreApplication::processEvents();
    kv::framework::UiSeam::clearLog();
    // The program ends as it ends after its loop, then Qt goes; both before
    // the globals that Qt made while the frame was shown.
    std::atexit([] {
        program.app->ExitInstance();
        delete program.app;
        delete qt;
    });
    return program;
}

}  // namespace kv::fuzz
