#pragma once
// Control and window identifiers kept as a property of widgets, so dialogs
// can be translated, tested and addressed by the numbers of their templates.
class QObject;
class QWidget;

namespace kv::framework {

void setControlId(QObject* object, int id);
// 0 when the object carries none.
int controlId(const QObject* object);
// The first descendant of parent (depth first) with that id, or null.
QWidget* findControl(const QWidget* parent, int id);

template <class W>
W* findControlAs(const QWidget* parent, int id)
{
    return qobject_cast<W*>(findControl(parent, id));
}

}  // namespace kv::framework
