#pragma once
// View base: a widget showing the one document; routes commands it does not
// handle on to the document.
#include <QPointer>
#include <QWidget>

#include "platform/framework/CommandTarget.h"
#include "platform/framework/Document.h"

namespace kv::framework {

class View : public QWidget, public CommandTarget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr) : QWidget(parent) {}

    Document* GetDocument() const { return document_; }
    void SetDocument(Document* d) { document_ = d; }
    virtual void OnInitialUpdate() {}
    // The frame made this view the active one (true) or another one (false).
    virtual void OnActivateView(bool) {}

private:
    QPointer<Document> document_;
};

}  // namespace kv::framework
