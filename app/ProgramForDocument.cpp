/*
 * Answers the document's questions about its surroundings by passing them on to what the
 * application has lent or to the current frame. A call that needs one of these checks for it
 * first, so the document also works while the application or the frame is absent. A single
 * instance, made on first use, is put into the document's host slot while the program's static
 * objects are being set up.
 */
#include "app/ProgramForDocument.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/CDlgInputStr.h"
#include "app/CDlgPromptPyramid.h"
#include "app/CustomizationLock.h"
#include "document/CustomSettings.h"
#include "app/CMainFrame.h"
#include "app/CMapPropDialog.h"
#include "app/UserCustomization.h"
#include "platform/framework/UiSeam.h"

namespace kv::app {

// Only addresses are kept, so the three objects must live until takeBack(). The flag is read again
// at each question and may change after it was lent.
void ProgramForDocument::lend(CustomSettings& settings, CustomizationLock& lock, const bool& openingCommandLineDocument)
{
    settings_ = &settings;
    lock_ = &lock;
    openingCommandLineDocument_ = &openingCommandLineDocument;
}

void ProgramForDocument::takeBack()
{
    settings_ = nullptr;
    lock_ = nullptr;
    openingCommandLineDocument_ = nullptr;
}

// The QPointer turns null by itself when the frame is destroyed, so later calls see that there is
// no frame.
void ProgramForDocument::setFrame(CMainFrame* frame) { frame_ = frame; }

void ProgramForDocument::serializeWorkspaceState(XmlNode element, bool loading)
{
    if (frame_) frame_->SerializeDocumentWorkspace(element, loading);
}

void ProgramForDocument::applyStartupTemplate()
{
    if (frame_) frame_->ApplyStartupTemplate();
}

bool ProgramForDocument::openingCommandLineDocument() { return openingCommandLineDocument_ && *openingCommandLineDocument_; }

void ProgramForDocument::serializeUserCustomization(kv::storage::Archive& archive, int32_t storageVersion)
{
    if (lock_) SerializeUserCustomization(archive, *lock_, storageVersion);
}

bool ProgramForDocument::canEditDocumentProperties() { return frame_ != nullptr; }

bool ProgramForDocument::editDocumentProperties(QString& title, QString& author, QString& category, QString& comment)
{
    if (!frame_) return false;
    CMapPropDialog dlg(frame_);
    dlg.m_title = title;
    dlg.m_author = author;
    dlg.m_category = category;
    dlg.m_comment = comment;
    // The dialog edits its own copies: cancelling returns before any of the caller's four strings
    // has changed.
    if (dlg.DoModal() != kv::framework::IDOK) return false;
    title = dlg.m_title;
    author = dlg.m_author;
    category = dlg.m_category;
    comment = dlg.m_comment;
    return true;
}

bool ProgramForDocument::inputText(const QString& prompt, QString& text)
{
    // With nobody to ask, the text passed in counts as accepted and stays as it is.
    if (!frame_) return true;
    CDlgInputStr dlg(frame_);
    dlg.m_title = prompt;
    dlg.m_value = text;
    if (dlg.DoModal() != kv::framework::IDOK) return false;
    text = dlg.m_value;
    return true;
}

QSize ProgramForDocument::screenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1920, 1080);
}

bool ProgramForDocument::buildPyramids(IMapLayer* layer)
{
    // Without the application there is no setting and nobody to ask: nothing is built.
    if (!settings_) return false;
    // 1 builds without asking, 2 leaves it to the dialog's answer, and other values build nothing.
    if (settings_->pyramidask == 1) return true;
    return settings_->pyramidask == 2 && CDlgPromptPyramid::Ask(layer, settings_->pyramidask, frame_);
}

ProgramForDocument& programForDocument()
{
    static ProgramForDocument program;
    return program;
}

namespace {
// Installed when the program starts: the document reaches whichever
// application and frame are there through it.
const bool installed = [] {
    documentHostSlot().install(programForDocument());
    return true;
}();
}  // namespace

}  // namespace kv::app
