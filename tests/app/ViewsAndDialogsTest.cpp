/*
 * Checks how the main frame swaps its map view against the layout splitter, how a view class is
 * matched to a template, and how file prompts, the input dialog and the number field treat what is
 * entered. The tests that need a frame build a CKestrava3App, call InitInstance before touching
 * the frame and finish with ExitInstance. Commands go through the frame's router, so their
 * handlers run without a menu being opened. Dialogs and prompts are answered by responders set in
 * UiSeam, which have to be in place before the dialog starts.
 */
#include <QAction>
#include <QLineEdit>
#include <QtTest/QTest>

#include "app/CDlgInputStr.h"
#include "app/CKvDocManager.h"
#include "app/CMainFrame.h"
#include "app/CNumEdit.h"
#include "app/CSDIDocTemplate.h"
#include "app/PlaceholderViews.h"
#include "app/ViewSwitching.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"
#include "tests/app/AppTestSupport.h"

using namespace kv::framework;
using kv::app::LayoutViewPlaceholder;
#include "document/CKestrava3View.h"
using MapViewPlaceholder = CKestrava3View;
using namespace kv::ids;

// Whichever of map and splitter is shown carries AFX_IDW_PANE_FIRST, and the hidden one carries 0.
// The swap is therefore checked by control id as well as by visibility.
TEST_F(AppTest, MapViewFirstThenLayoutSplitterAndBack)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* f = app.mainFrame();
    auto* sp = f->splitter(0);
    ASSERT_NE(sp, nullptr);
    QWidget* map = f->mapView();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(controlId(map), AFX_IDW_PANE_FIRST);
    EXPECT_FALSE(sp->isVisibleTo(f));
    EXPECT_EQ(controlId(sp), 0);
    auto* vruler = qobject_cast<kv::app::RulerViewPlaceholder*>(sp->pane(1, 0));
    ASSERT_NE(vruler, nullptr);
    EXPECT_TRUE(vruler->vertical);
    EXPECT_FALSE(qobject_cast<kv::app::RulerViewPlaceholder*>(sp->pane(0, 1))->vertical);

    auto* doc = app.document();
    // Cleared first, so that the flag read after the command comes from the view switch.
    doc->SetModifiedFlag(false);
    f->router()->execute(ID_VIEW_LAYOUT);
    EXPECT_TRUE(IsActiveViewOfClass(f, &LayoutViewPlaceholder::staticMetaObject));
    EXPECT_TRUE(sp->isVisibleTo(f));
    EXPECT_EQ(controlId(sp), AFX_IDW_PANE_FIRST);
    EXPECT_FALSE(map->isVisibleTo(f));
    EXPECT_EQ(controlId(map), 0);
    EXPECT_EQ(f->resourceId(), 129);
    EXPECT_TRUE(doc->IsModified());

    // Again: nothing happens, the document stays unmodified.
    doc->SetModifiedFlag(false);
    f->router()->execute(ID_VIEW_LAYOUT);
    EXPECT_FALSE(doc->IsModified());

    // The ruler corner is in the same group: only the active view changes.
    SwitchToView(f, &kv::app::RulerCornerPlaceholder::staticMetaObject);
    EXPECT_TRUE(sp->isVisibleTo(f));
    EXPECT_TRUE(IsActiveViewOfClass(f, &kv::app::RulerCornerPlaceholder::staticMetaObject));
    SwitchToView(f, &LayoutViewPlaceholder::staticMetaObject);

    // Rulers toggle between 18 pixels and none.
    EXPECT_EQ(sp->rowHeight(), 18);
    f->router()->execute(ID_VIEW_RULERS);
    EXPECT_EQ(sp->rowHeight(), 0);
    EXPECT_EQ(sp->columnWidth(), 0);
    f->router()->execute(ID_VIEW_RULERS);
    EXPECT_EQ(sp->rowHeight(), 18);

    QAction* layoutCmd = f->router()->action(ID_VIEW_LAYOUT);
    f->router()->updateAction(layoutCmd);
    EXPECT_TRUE(layoutCmd->isChecked());

    // The way back to the map leaves the document unmodified, unlike the way into the layout, and
    // the four panes end up without an id just like the splitter.
    f->router()->execute(ID_VIEW_MAP);
    EXPECT_TRUE(IsActiveViewOfClass(f, &MapViewPlaceholder::staticMetaObject));
    EXPECT_FALSE(sp->isVisibleTo(f));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) EXPECT_EQ(controlId(sp->pane(r, c)), 0);
    EXPECT_EQ(controlId(map), AFX_IDW_PANE_FIRST);
    EXPECT_FALSE(doc->IsModified());
    f->router()->updateAction(layoutCmd);
    EXPECT_FALSE(layoutCmd->isChecked());

    // Rulers turned off while the map is shown: the page comes without them.
    f->router()->execute(ID_VIEW_RULERS);
    f->router()->execute(ID_VIEW_LAYOUT);
    QAction* rulersCmd = f->router()->action(ID_VIEW_RULERS);
    f->router()->updateAction(rulersCmd);
    EXPECT_FALSE(rulersCmd->isChecked());
    EXPECT_EQ(sp->rowHeight(), 0);
    EXPECT_EQ(sp->columnWidth(), 0);
    app.ExitInstance();
}

TEST_F(AppTest, FindTemplateOfViewTakesDerivedClassesAndUnknownDoesNothing)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    // A template matches when its view class is the requested class or derives from it. View,
    // QWidget and QObject are shared bases of the view classes, so there the order of the
    // templates decides and 127 comes out.
    EXPECT_EQ(FindTemplateOfView(&MapViewPlaceholder::staticMetaObject)->GetResourceId(), 127);
    EXPECT_EQ(FindTemplateOfView(&View::staticMetaObject)->GetResourceId(), 127);  // first in order
    EXPECT_EQ(FindTemplateOfView(&QWidget::staticMetaObject), FindTemplateOfView(&View::staticMetaObject));
    EXPECT_EQ(FindTemplateOfView(&QObject::staticMetaObject)->GetResourceId(), 127);
    SwitchToView(app.mainFrame(), &Document::staticMetaObject);  // no such view: nothing changes
    EXPECT_TRUE(IsActiveViewOfClass(app.mainFrame(), &MapViewPlaceholder::staticMetaObject));
    app.ExitInstance();
}

TEST_F(AppTest, DocumentPromptOffersOnlyTheDocumentFilterAndAddsTheExtension)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    FileDialogRequest seen;
    // Answers with a path that has no extension and keeps the request for the filter check. The
    // lambda captures a local by reference, so it must not run after this test has ended.
    UiSeam::setFileResponder([&](const FileDialogRequest& r) {
        seen = r;
        return FileDialogResult{true, {QStringLiteral("/tmp/mymap")}, 1};
    });
    QString name;
    ASSERT_TRUE(app.docManager()->DoPromptFileName(name, QStringLiteral("Open"), true, nullptr));
    EXPECT_EQ(seen.filter, QStringLiteral("Kestrava Desktop Documents (*.kvd)|*.kvd||"));
    EXPECT_EQ(name, QStringLiteral("/tmp/mymap.kvd"));
    app.ExitInstance();
}

TEST_F(AppTest, InputDialogIsDrivenThroughTheSeam)
{
    // These checks run inside DoModal: the title and value set below have reached the controls by
    // then, and IDOK makes DoModal copy the edited text back to m_value.
    UiSeam::setDialogResponder([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Layer name"));
        auto* edit = findControlAs<QLineEdit>(&d, 1005);
        EXPECT_EQ(edit->text(), QStringLiteral("old"));
        EXPECT_EQ(edit->selectedText(), QStringLiteral("old"));  // typing replaces the proposal
        edit->setText(QStringLiteral("Rivers"));
        return IDOK;
    });
    CDlgInputStr dlg;
    EXPECT_EQ(dlg.m_title, QStringLiteral("Input Name"));
    dlg.m_title = QStringLiteral("Layer name");
    dlg.m_value = QStringLiteral("old");
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_value, QStringLiteral("Rivers"));
}

TEST(CDlgInputStr, OpensLeftOrAboveThePointNearTheScreenEdge)
{
    // At x 1270 the dialog would end at 1470, past 1280, so it opens to the left at 1270 - 200 =
    // 1070. At y 750 it would end at 850, past 800, so it moves up to 750 - 100 = 650.
    const QSize dlg(200, 100), screen(1280, 800);
    EXPECT_EQ(CDlgInputStr::PlaceAt(100, 100, dlg, screen), QPoint(100, 100));
    EXPECT_EQ(CDlgInputStr::PlaceAt(1270, 100, dlg, screen), QPoint(1070, 100));  // right edge at the point
    EXPECT_EQ(CDlgInputStr::PlaceAt(100, 750, dlg, screen), QPoint(100, 650));
}

TEST(CNumEdit, TypingKeepsDigitsAndOnePoint)
{
    struct Case {
        const char* keys;
        const char* text;
    } cases[] = {{"1.2.3", "1.23"}, {"-5", "5"}, {"a1b", "1"}, {"..", "."}, {"0,2", "0.2"}, {"1,2,3", "1.23"}, {"1.2,3", "1.23"}};
    // A typed comma becomes a point, and once a point is there further points and commas are
    // dropped: 1,2,3 turns into 1. then 1.2 and then 1.23. A minus sign and letters are dropped
    // too.
    for (const auto& c : cases) {
        CNumEdit edit;
        QTest::keyClicks(&edit, QString::fromUtf8(c.keys));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.text)) << c.keys;
    }
    CNumEdit edit;
    QTest::keyClicks(&edit, QStringLiteral("1.5"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClicks(&edit, QStringLiteral(".7"));
    EXPECT_EQ(edit.text(), QStringLiteral("1.7"));  // a deleted point may be typed again
    SetNumEditValue(&edit, 2.5);
    EXPECT_EQ(edit.text(), QStringLiteral("2.5"));
    SetNumEditValue(&edit, 3);
    EXPECT_EQ(edit.text(), QStringLiteral("3"));
    // setText bypasses the key filter, so text that is no number can get into the field; it reads
    // as 0.0.
    edit.setText(QStringLiteral("abc"));
    EXPECT_EQ(GetNumEditValue(&edit), 0.0);
}
