#include "document/DocumentWiring.h"

#include "document/CKestrava3Doc.h"
#include "platform/framework/UiSeam.h"

void InstallDocumentCommands(CKestrava3Doc& doc)
{
    doc.onCommand(57603, [&doc] { doc.DoFileSave(); });
    doc.onCommand(57604, [&doc] { doc.DoSave(QString()); });
    doc.onCommand(57602, [&doc] {
        if (!doc.SaveModified()) return;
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
