/*
 * Stores a number on an object as a named property and finds widgets by it, so a widget needs no
 * subclass to carry an id.
 */
#include "platform/framework/ControlId.h"

#include <QVariant>
#include <QWidget>

namespace kv::framework {

namespace {
const char* const kProperty = "kvControlId";
}

void setControlId(QObject* object, int id)
{
    if (object) object->setProperty(kProperty, id);
}

int controlId(const QObject* object)
{
    if (!object) return 0;
    const QVariant v = object->property(kProperty);
    return v.isValid() ? v.toInt() : 0;
}

// Untagged widgets read as 0, so a search for 0 gives the first descendant without an id.
QWidget* findControl(const QWidget* parent, int id)
{
    if (!parent) return nullptr;
    for (QWidget* w : parent->findChildren<QWidget*>()) {
        if (controlId(w) == id) return w;
    }
    return nullptr;
}

}  // namespace kv::framework
