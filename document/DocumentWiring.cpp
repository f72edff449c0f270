#include "document/DocumentWiring.h"

#include "document/CKestrava3Doc.h"
#include "platform/framework/Application.h"
#include "platform/framework/UiSeam.h"

namespace {

bool saveAs(CKestrava3Doc& doc, QWidget* parent)
{
    auto* app = kv::framework::Application::instance();
    QString name = doc.GetPathName();
    if (!app || !app->docManager() || !app->docManager()->DoPromptFileName(name, QString(), false, nullptr, parent))
        return false;
    if (!name.endsWith(QLatin1String(".kvd"), Qt::CaseInsensitive)) name += QLatin1String(".kvd");
    return doc.OnSaveDocument(name);
}

}  // namespace

void InstallDocumentCommands(CKestrava3Doc& doc, QWidget* parent)
{
    doc.onCommand(57603, [&doc, parent] {
        if (doc.GetPathName().isEmpty()) saveAs(doc, parent);
        else doc.OnSaveDocument(doc.GetPathName());
    });
    doc.onCommand(57604, [&doc, parent] { saveAs(doc, parent); });
    doc.onCommand(57602, [&doc] {
        doc.OnCloseDocument();
        doc.OnNewDocument();
    });
    doc.onCommand(32901, [&doc] { doc.OnBookmarkNew(); });
    doc.onCommandRange(CKestrava3Doc::kFirstBookmarkCommand,
                       CKestrava3Doc::kFirstBookmarkCommand + CKestrava3Doc::kMaxBookmarkCommands - 1,
                       [&doc](int id) {
                           try {
                               doc.OnGoToBookmark(id);
                           } catch (const std::exception& e) {
                               kv::framework::UiSeam::messageBox(QString::fromUtf8(e.what()));
                           }
                       });
}
