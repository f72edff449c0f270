#pragma once
// The layer functions' active map as the document gives it: the active map of
// the map view of the document that follows it last (none while that document
// has no view or is gone). Installed as IActiveMapSource the first time a
// document is put in place (InstallDocumentCommands).
class CKestrava3Doc;

// The layer functions given no map work on the active map of doc from now on.
void FollowActiveMapOf(CKestrava3Doc& doc);
