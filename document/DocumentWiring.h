#pragma once
// What the application calls to put the document in place: the document's
// own command handlers (ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_CLOSE, the
// bookmarks ID_BOOKMARK_NEW and ID_BOOKMARK_FIRST to ID_BOOKMARK_LAST). New
// (ID_FILE_NEW) and Open (ID_FILE_OPEN) stay with the application, which
// calls OnNewDocument and OnOpenDocument. The layer functions and the unit
// conversions learn the document's active map and its metres per map unit from
// here on.
class CKestrava3Doc;

void InstallDocumentCommands(CKestrava3Doc& doc);
