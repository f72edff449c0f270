/*
 * Binds the document's commands to its methods, with update handlers for the properties and
 * bookmark entries. The handlers are registered on doc and hold a reference to it, so it must stay
 * in place as long as they can run.
 */
#include "document/DocumentWiring.h"

#include "document/CKestrava3Doc.h"
#include "document/DocumentActiveMap.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

void InstallDocumentCommands(CKestrava3Doc& doc)
{
    // The layer functions ask the shown document's active map.
    FollowActiveMapOf(doc);
    doc.onCommand(ID_FILE_SAVE, [&doc] { doc.DoFileSave(); });
    doc.onCommand(ID_FILE_SAVE_AS, [&doc] { doc.DoSave(QString()); });
    doc.onCommand(ID_FILE_CLOSE, [&doc] {
        // A false result stops here, before anything is closed; otherwise a new document follows
        // at once in the same object.
        if (!doc.SaveModified()) return;
        doc.OnCloseDocument();
        doc.OnNewDocument();
    });
    doc.onCommand(ID_FILE_DOCUMENT_PROPERTIES, [&doc] { doc.OnDocumentProperties(); });
    doc.onUpdate(ID_FILE_DOCUMENT_PROPERTIES,
                 [&doc](kv::framework::CmdUI& ui) { ui.Enable(doc.CanEditProperties()); });
    doc.onCommand(ID_BOOKMARK_NEW, [&doc] { doc.OnBookmarkNew(); });
    doc.onUpdate(CKestrava3Doc::kFirstBookmarkCommand, [&doc](kv::framework::CmdUI& ui) { doc.OnUpdateBookmarkMenu(ui); });
    // The last id is inclusive, hence the minus one: 10 commands would end at first + 9.
    doc.onCommandRange(CKestrava3Doc::kFirstBookmarkCommand,
                       CKestrava3Doc::kFirstBookmarkCommand + CKestrava3Doc::kMaxBookmarkCommands - 1,
                       [&doc](int id) {
                           // A failed jump ends as a warning box instead of an exception leaving
                           // the handler; only types derived from std::exception are caught.
                           try {
                               doc.OnGoToBookmark(id);
                           } catch (const std::exception& e) {
                               // Words in the message; the result code goes to its details.
                               kv::framework::UiSeam::messageBoxWithDetails(
                                   QString::fromStdString(kv::com::errorText(e)),
                                   QString::fromStdString(kv::com::errorDetails(e)), QString(),
                                   kv::framework::MB_OK | kv::framework::MB_ICONWARNING);
                           }
                       });
}
