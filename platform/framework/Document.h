#pragma once
// Document base of the document/view pair: title, path and modified flag; a
// command target that sits after the active view in the routing chain.
#include <QObject>
#include <QString>

#include "platform/framework/CommandTarget.h"

namespace kv::framework {

class Document : public QObject, public CommandTarget {
    Q_OBJECT
public:
    explicit Document(QObject* parent = nullptr) : QObject(parent) {}

    const QString& GetTitle() const { return title_; }
    void SetTitle(const QString& t);
    const QString& GetPathName() const { return path_; }
    // A document with a file takes the file's name as its title.
    void SetPathName(const QString& p);
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool on = true) { modified_ = on; }

    // Make the document empty and ready; false stops the new document.
    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const QString& path);
    virtual void DeleteContents() {}

Q_SIGNALS:
    // The title shown in the frame's caption changed.
    void titleChanged();

private:
    QString title_;
    QString path_;
    bool modified_ = false;
};

}  // namespace kv::framework
