#pragma once
// A single-document template: resource id, document strings and the view
// class it makes. Views are told apart by their meta-object.
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kv::framework {

class View;

class SingleDocTemplate {
public:
    using ViewFactory = std::function<View*(QWidget* parent)>;

    // Document string indexes, in their resource order.
    enum DocStringIndex { windowTitle,
                          docName,
                          fileNewName,
                          filterName,
                          filterExt,
                          regFileTypeId,
                          regFileTypeName };

    SingleDocTemplate(int resourceId, QString docStrings, const QMetaObject* viewClass, ViewFactory factory);
    virtual ~SingleDocTemplate() = default;

    int GetResourceId() const { return resourceId_; }
    // One of the "\n"-separated document strings, empty when absent.
    QString GetDocString(DocStringIndex index) const;
    const QMetaObject* viewClass() const { return viewClass_; }
    View* createView(QWidget* parent) const;

private:
    int resourceId_;
    QStringList docStrings_;
    const QMetaObject* viewClass_;
    ViewFactory factory_;
};

}  // namespace kv::framework
