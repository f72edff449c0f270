#pragma once
// Modeless windows of the map view that are made once and then only shown
// again with their state: one per key (a view, a document), released when the
// view they work with goes away. Each follows the view's active map.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "document/CKestrava3View.h"
#include "document/MapViewFollowers.h"

template <class Window, class Key>
class KeptWindows {
public:
    Window* of(Key* key) const { return key ? byKey_.value(key).data() : nullptr; }

    // The key's window over the view: made by make(parent) and created on
    // first use, shown again afterwards; raised and activated.
    template <class Make>
    Window* show(Key* key, CKestrava3View* view, Make make)
    {
        Window* window = of(key);
        if (!window) {
            QWidget* parent = view->window();
            window = make(parent);
            byKey_.insert(key, window);
            view->followers().follow(window, MapViewFollowers::ActiveMap);
            QObject::connect(view, &QObject::destroyed, window, [this, key, window] {
                byKey_.remove(key);
                delete window;
            });
            window->Create(parent);
        } else {
            window->show();
        }
        window->raise();
        window->activateWindow();
        return window;
    }

private:
    QHash<Key*, QPointer<Window>> byKey_;
};
