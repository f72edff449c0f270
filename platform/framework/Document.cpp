/*
 * Keeps a document's title, path and modified flag, and carries out the steps that save it.
 * SaveModified leads through DoFileSave to DoSave, which settles the file name, by a prompt if
 * there is none, and hands it to the virtual OnSaveDocument. False from these steps means the
 * document must not be replaced or closed. DoSave itself changes neither path_ nor modified_.
 */
#include "platform/framework/Document.h"

#include <QFileInfo>

#include "platform/framework/Application.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/UiSeam.h"

namespace kv::framework {

namespace {

// The extension of the first template with document strings (".kvd"), empty
// when no template names one.
QString documentExtension(const DocManager& manager)
{
    for (const auto& t : manager.templates()) {
        const QString exts = t->GetDocString(SingleDocTemplate::filterExt);
        // The dot stays, unlike in DocManager's default extension: ".kvd;.kvx" gives ".kvd".
        if (!exts.isEmpty()) return exts.split(QLatin1Char(';')).first();
    }
    return {};
}

QWidget* dialogParent()
{
    Application* app = Application::instance();
    return app ? app->mainWindow() : nullptr;
}

}  // namespace

void Document::SetTitle(const QString& t)
{
    if (t == title_) return;
    title_ = t;
    Q_EMIT titleChanged();
}

void Document::SetPathName(const QString& p, bool addToRecent)
{
    path_ = p;
    // Clearing the path leaves the title as it was.
    if (p.isEmpty()) return;
    SetTitle(QFileInfo(p).fileName());
    if (Application* app = Application::instance(); app && addToRecent) app->AddToRecentFileList(p);
}


bool Document::OnNewDocument()
{
    // Runs while path_ still names the old file, so an override can read it.
    DeleteContents();
    path_.clear();
    modified_ = false;
    return true;
}

bool Document::OnOpenDocument(const QString& path)
{
    DeleteContents();
    path_ = path;
    modified_ = false;
    return true;
}

bool Document::OnSaveDocument(const QString&) { return false; }

bool Document::DoFileSave() { return DoSave(path_); }

bool Document::DoSave(const QString& path)
{
    QString name = path;
    if (name.isEmpty()) {
        Application* app = Application::instance();
        DocManager* manager = app ? app->docManager() : nullptr;
        if (!manager) return false;
        const QString ext = documentExtension(*manager);
        // The dialog starts at the document's file, or at its title with the extension.
        name = path_;
        if (name.isEmpty()) {
            // With the extension ".kvd", the title "maps/world" suggests "world.kvd"; the part
            // before the slash would read as a folder.
            name = title_.section(QLatin1Char('/'), -1);
            if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += ext;
        }
        if (!manager->DoPromptFileName(name, QString(), false, nullptr, dialogParent())) return false;
        // A name such as "world.v2" gets no extension earlier, because "v2" counts as its suffix;
        // here it becomes "world.v2.kvd".
        if (!ext.isEmpty() && !name.endsWith(ext, Qt::CaseInsensitive)) name += ext;
    }
    return OnSaveDocument(name);
}

QString Document::PromptName() const
{
    if (!path_.isEmpty()) return QFileInfo(path_).fileName();
    return title_.isEmpty() ? QStringLiteral("Untitled") : title_;
}

bool Document::SaveModified()
{
    if (!modified_) return true;
    const QString text = QStringLiteral("Save changes to %1?").arg(PromptName());
    switch (UiSeam::messageBox(text, QString(), MB_YESNOCANCEL | MB_ICONQUESTION, dialogParent())) {
    case IDYES: return DoFileSave();
    case IDNO: return true;
    // Cancel, like an unexpected answer, keeps the document in place.
    default: return false;
    }
}

bool Document::CanCloseFrame(FrameWnd*) { return SaveModified(); }

}  // namespace kv::framework
