#pragma once
// The program around the document as the application provides it
// (IDocumentHost): the application object's settings and the user
// customisation while the application lends them (from when it first makes a
// document until it exits), and the frame's look and dialogs while a frame is
// there. Without them every call does nothing and every question gets its
// neutral answer. Installed once when the program starts; the application and
// each frame hand themselves in.
#include <QPointer>

#include "document/IDocumentHost.h"

class CKestrava3App;
class CMainFrame;

namespace kv::app {

class ProgramForDocument : public IDocumentHost {
public:
    void setApp(CKestrava3App* app);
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
    CKestrava3App* app_ = nullptr;
    QPointer<CMainFrame> frame_;
};

// The one the program installs.
ProgramForDocument& programForDocument();

}  // namespace kv::app
