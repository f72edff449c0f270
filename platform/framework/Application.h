#pragma once
// The application object: start-up and shutdown around the event loop, the
// main window, the document manager, and the last command target of the
// routing chain. A QApplication must exist before Run.
#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/framework/CommandTarget.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/RecentFileList.h"

namespace kv::framework {

class Application : public CommandTarget {
public:
    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* instance();

    // False ends the program (ExitInstance still runs).
    virtual bool InitInstance() { return true; }
    // The exit code.
    virtual int ExitInstance() { return exitCode_; }
    // Whether a start without a main window keeps the loop running.
    virtual bool KeepsRunningWithoutWindow() const { return false; }

    // InitInstance, the event loop when a window (or a reason to live) exists, ExitInstance.
    int Run();

    QWidget* mainWindow() const { return mainWindow_; }
    void setMainWindow(QWidget* w) { mainWindow_ = w; }
    DocManager* docManager() const { return docManager_.get(); }
    void setDocManager(std::unique_ptr<DocManager> m) { docManager_ = std::move(m); }

    // The recently used documents, when the program keeps a list.
    RecentFileList* recentFileList() const { return recentFiles_.get(); }
    void setRecentFileList(std::unique_ptr<RecentFileList> list) { recentFiles_ = std::move(list); }
    // A document was opened or saved under this path.
    virtual void AddToRecentFileList(const QString& path);

protected:
    int exitCode_ = 0;

private:
    QPointer<QWidget> mainWindow_;
    std::unique_ptr<DocManager> docManager_;
    std::unique_ptr<RecentFileList> recentFiles_;
};

}  // namespace kv::framework
