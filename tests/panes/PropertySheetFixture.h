#pragma once
// A layer's property sheet as a test reaches it: a double click on the
// layer's row opens it through the Map pane; the dialog responder finds the
// pages' controls by name.
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "tests/panes/MapContentsFixture.h"

namespace kv::test {

template <class T>
T* field(QDialog& d, const char* name)
{
    T* w = d.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(w) << name;
    return w;
}

// Brings the page of that title forward (pages are built when first shown).
inline void showTab(QDialog& d, const char* title)
{
    auto* tabs = d.findChild<QTabWidget*>();
    for (int i = 0; tabs && i < tabs->count(); ++i)
        if (tabs->tabText(i) == QLatin1String(title)) tabs->setCurrentIndex(i);
}

inline QPushButton* applyButton(QDialog& d)
{
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text().contains(QStringLiteral("Apply"))) return b;
    return nullptr;
}

}  // namespace kv::test

class LayerPropertiesTest : public MapContentsTest {
protected:
    void doubleClickRow(IUnknown* object)
    {
        tree->scrollToItem(node(object));
        settle();
        const QRect r = tree->visualItemRect(node(object));
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 60, r.top() + 10));
        settle();
    }
};
