#pragma once
// Following a feature's hyperlink: only web and mail addresses and existing
// files of the kinds the desktop opens for reading or viewing (documents,
// pictures, sound and video, map data) go to the desktop's handler; anything
// else (other schemes, programs, scripts, launchers, local web pages and
// other markup, files of other kinds, missing files) is refused with a
// message naming the link, since links come from documents and data that
// anyone may have written. A mail address goes with its subject, body and
// copies only.
#include <QString>
#include <QUrl>

class QWidget;
class CKestrava3View;

namespace kv::windows {

enum class LinkVerdict {
    WebOrMail,      // http, https or mailto
    DocumentFile,   // an existing file of a kind links open, not a program
    OtherScheme,    // ftp, javascript, smb, ... : refused
    MissingFile,    // a path (or file URL) naming nothing: refused
    NotADocument,   // a folder, a program, a script, a launcher or another kind: refused
};

struct LinkDecision {
    LinkVerdict verdict = LinkVerdict::OtherScheme;
    // What is handed to the desktop for the first two verdicts (a mail
    // address without the fields it may not carry).
    QUrl url;
};

// A relative path is taken from baseFolder (the document's folder; none:
// refused as missing).
LinkDecision ClassifyHyperlink(const QString& text, const QString& baseFolder = {});

// Hands the link to QDesktopServices when the verdict allows it; otherwise
// shows why it was refused. True when it was handed on.
bool OpenHyperlink(const QString& text, QWidget* parent = nullptr, const QString& baseFolder = {});

// The folder that relative links of the view's document start from: the
// document's own folder, none while it is unsaved.
QString LinkBaseFolder(const CKestrava3View* view);

}  // namespace kv::windows
