#pragma once
// The program around the document as the application provides it
// (IDocumentHost): the user settings, the customisation lock and the state of
// the start while the application lends them (from when it first makes a
// document until it exits), and the frame's look and dialogs while a frame is
// there. Without them every call does nothing and every question gets its
// neutral answer. Installed once when the program starts; the application
// lends its parts and hands in each frame.
#include <QPointer>

#include "document/IDocumentHost.h"

class CMainFrame;
struct CustomSettings;
struct CustomizationLock;

namespace kv::app {

class ProgramForDocument : public IDocumentHost {
public:
    // settings, lock: the application's; openingCommandLineDocument: its
    // flag, true while it opens the document named on the command line.
    void lend(CustomSettings& settings, CustomizationLock& lock, const bool& openingCommandLineDocument);
    // The application is going: the document gets neutral answers from now on.
    void takeBack();
    void setFrame(CMainFrame* frame);

    void serializeWorkspaceState(XmlNode element, bool loading) override;
    void applyStartupTemplate() override;
    bool openingCommandLineDocument() override;
    void serializeUserCustomization(kv::storage::Archive& archive, int32_t storageVersion) override;
    bool canEditDocumentProperties() override;
    bool editDocumentProperties(QString& title, QString& author, QString& category, QString& comment) override;
    bool inputText(const QString& prompt, QString& text) override;
    QSize screenSize() override;
    bool buildPyramids(IMapLayer* layer) override;

private:
    CustomSettings* settings_ = nullptr;
    CustomizationLock* lock_ = nullptr;
    const bool* openingCommandLineDocument_ = nullptr;
    QPointer<CMainFrame> frame_;
};

// The one the program installs.
ProgramForDocument& programForDocument();

}  // namespace kv::app
