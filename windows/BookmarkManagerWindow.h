#pragma once
// View > Spatial Bookmark > Manager...: one Bookmark Manager per document,
// made on first use and shown again with its state afterwards.
class CDlgBookmark;
class CKestrava3Doc;
class CKestrava3View;

// The document's Bookmark Manager, if it was opened.
CDlgBookmark* BookmarkManagerOf(CKestrava3Doc* document);
// Shows the document's Bookmark Manager over the view (made on first use).
CDlgBookmark* OnBookmarkManager(CKestrava3View* view);
