#pragma once
// A clean profile and the program's data folder for each application test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "app/WithoutAutomation.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiSeam.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryKey.h"
#include "resources/ids/Ids.h"
#include "tests/support/TestSupport.h"

namespace kv::test {

// A file of that name in the test's scratch folder.
inline QString scratchFile(const char* name) { return QDir(QString::fromStdString(scratchDir())).filePath(name); }

// Drops files from the desktop on a widget at a point; false when the widget
// does not take them.
inline bool dropFiles(QWidget* target, QPoint at, const QStringList& files)
{
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    return true;
}

}  // namespace kv::test

// An automation server without a bus whose clients answer the frame's
// question before it closes as the test says; it counts the questions. Put
// in place for its lifetime.
struct ExitAskingServer : WithoutAutomation {
    explicit ExitAskingServer(std::function<bool(int asked)> cancel) : cancel_(std::move(cancel)) {}
    bool clientsCancelExit() override { return cancel_(++asked); }
    int asked = 0;

private:
    std::function<bool(int)> cancel_;
    kv::framework::ScopedInterface<IAutomationServer> inPlace_{automationServerSlot(), *this};
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        using namespace kv::registry;
        RegDeleteTree(HKEY_CURRENT_USER, "Software\\Morvanta");
        RegDeleteTree(HKEY_CURRENT_USER, "Software\\Classes\\AppID");
        RegDeleteTree(HKEY_CURRENT_USER, "Software\\Classes\\TypeLib");
        CKestrava3App::SetProgramFolder(QString::fromStdString(kv::test::sourceDir()) + QStringLiteral("/data"));
    }
    void TearDown() override { CKestrava3App::SetProgramFolder({}); }

    static kv::registry::Key custom(bool create = false)
    {
        const std::string path = std::string(kProfileKey) + "\\Custom";
        return create ? kv::registry::Key::create(kv::registry::HKEY_CURRENT_USER, path)
                      : kv::registry::Key::open(kv::registry::HKEY_CURRENT_USER, path);
    }
    static bool keyExists(const std::string& path)
    {
        return static_cast<bool>(kv::registry::Key::open(kv::registry::HKEY_CURRENT_USER, path));
    }
    // Adds a layer of the sample data through the frame's Add Layer command.
    static void addSampleLayer(CMainFrame* frame, const char* sample)
    {
        using namespace kv::framework;
        UiSeam::setFileResponder([sample](const FileDialogRequest&) {
            return FileDialogResult{true, {QString::fromStdString(kv::test::samplePath(sample))}, 1};
        });
        frame->router()->execute(kv::ids::ID_FILE_ADD_LAYER);
        UiSeam::setFileResponder({});
    }

    kv::framework::ScopedResponders responders_;
};
