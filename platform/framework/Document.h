#pragma once
// Document base of the document/view pair: title, path and modified flag; a
// command target that sits after the active view in the routing chain. It
// also holds the framework's save steps: Save, Save As and the prompt that
// asks whether to save a modified document before it is replaced or closed.
#include <QObject>
#include <QString>

#include "platform/framework/CommandTarget.h"

namespace kv::framework {

class FrameWnd;

class Document : public QObject, public CommandTarget {
    Q_OBJECT
public:
    explicit Document(QObject* parent = nullptr) : QObject(parent) {}

    const QString& GetTitle() const { return title_; }
    void SetTitle(const QString& t);
    const QString& GetPathName() const { return path_; }
    // A document with a file takes the file's name as its title, and the
    // file goes first in the application's recent-file list.
    void SetPathName(const QString& p, bool addToRecent = true);
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool on = true) { modified_ = on; }

    // Make the document empty and ready; false stops the new document.
    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const QString& path);
    // Writes the document to path; false when it was not written (the base
    // has nothing to write).
    virtual bool OnSaveDocument(const QString& path);
    virtual void DeleteContents() {}

    // Save: to the document's path, or through Save As when it has none.
    // False when the user cancelled or the save failed.
    bool DoFileSave();
    // Save As when path is empty (asks for the name), else a save to path.
    bool DoSave(const QString& path);
    // Before the document is replaced or closed: a modified document asks
    // "Save changes to <name>?" with Yes, No and Cancel. Yes saves (false
    // when that save fails or is cancelled), No goes on without saving,
    // Cancel returns false. An unmodified document goes on at once.
    virtual bool SaveModified();
    // Whether the frame showing the document may close: the save prompt.
    virtual bool CanCloseFrame(FrameWnd* frame);
    // The name the save prompt gives: the file name, else the title, else
    // "Untitled".
    QString PromptName() const;

Q_SIGNALS:
    // The title shown in the frame's caption changed.
    void titleChanged();

private:
    QString title_;
    QString path_;
    bool modified_ = false;
};

}  // namespace kv::framework
