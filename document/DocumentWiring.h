#pragma once
// What the application calls to put the document in place: the document's
// own command handlers (Save 57603, Save As 57604, Close 57602, bookmarks
// 32901 and 10000-10099). New (57600) and Open (57601) stay with the
// application, which calls OnNewDocument and OnOpenDocument. The layer
// functions and the unit conversions learn the document's active map and its
// metres per map unit from here on.
class CKestrava3Doc;

void InstallDocumentCommands(CKestrava3Doc& doc);
