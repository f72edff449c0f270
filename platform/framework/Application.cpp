/*
 * Keeps the current Application in a global and runs start-up, event loop and exit in order.
 */
#include "platform/framework/Application.h"

#include <QApplication>

namespace kv::framework {

namespace {
Application* g_app = nullptr;
}

Application::Application() { g_app = this; }

Application::~Application()
{
    // A later Application may have taken the pointer over, and then it stays.
    if (g_app == this) g_app = nullptr;
}

Application* Application::instance() { return g_app; }

void Application::AddToRecentFileList(const QString& path)
{
    if (recentFiles_) recentFiles_->Add(path);
}

int Application::Run()
{
    if (!InitInstance()) return ExitInstance();
    // mainWindow_ becomes null if InitInstance's window was already deleted.
    if (mainWindow_ || KeepsRunningWithoutWindow()) exitCode_ = QApplication::exec();
    return ExitInstance();
}

}  // namespace kv::framework
