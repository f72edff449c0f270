/*
 * Drives the map view's hyperlink tool with mouse events on the map widget and checks which links
 * are opened, refused or stored. The fixture puts a layer of three squares on the shown map, and
 * its click helper turns map coordinates into a press and a release there. Outcomes are read from
 * the fake handler's opened addresses, the messages logged by UiSeam and the links the layer
 * stores. A dialog is answered by a responder, which must be set before the click because it runs
 * during that click.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include "engine/carto/ILayerExtras.h"
#include "engine/display/IDisplayTransformation.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/document/DocumentFixtures.h"
#include "tests/windows/FakeUrlHandler.h"
#include "windows/CDlgViewLink.h"
#include "windows/HyperlinkTool.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

// Three squares of 10 with a text field "link": a web address, nothing, and a
// program's path.
ComPtr<IFeatureLayer> linkedSquares()
{
    const QString path = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/linked.geojson");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(R"({"type":"FeatureCollection","features":[
{"type":"Feature","id":1,"properties":{"link":"https://example.org/one"},"geometry":{"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]]]}},
{"type":"Feature","id":2,"properties":{"link":null},"geometry":{"type":"Polygon","coordinates":[[[20,0],[30,0],[30,10],[20,10],[20,0]]]}},
{"type":"Feature","id":3,"properties":{"link":"/bin/sh"},"geometry":{"type":"Polygon","coordinates":[[[40,0],[50,0],[50,10],[40,10],[40,0]]]}}]})");
    // Closing flushes the buffered text, so the feature class opened by path below reads the whole
    // file.
    f.close();
    auto layer = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
    layer->setFeatureClass(kv::engine::openFeatureClass(path.toStdString()).get());
    layer.query<IHyperlinkField>()->setHyperlinkField("link");
    return layer;
}

struct HyperlinkTool : kv::test::ShownViewFixture {
    ComPtr<IFeatureLayer> layer;
    kv::framework::ScopedResponders responders;
    kv::test::FakeUrlHandler handler;

    void SetUp() override
    {
        ShownViewFixture::SetUp();
        layer = linkedSquares();
        view->GetActiveMap().query<ILayerGroup>()->add(layer.query<IMapLayer>().get());
        // The squares span x 0 to 50 and y 0 to 10; a margin of 5 around them keeps the clicks at
        // x 5, 25 and 45 inside the widget.
        view->ZoomToExtent({-5, -5, 55, 15}, false);
        // Cleared last, so that messages logged during setup don't count in the tests.
        UiSeam::clearLog();
    }
    void click(double x, double y)
    {
        // Mapped anew for each click, so the place stays right if the extent changes between
        // clicks.
        const QPointF at = view->displayTransformation()->mapToDevice(x, y);
        QWidget* w = view->mapControl()->widget();
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        // A release reports the buttons still held after it, hence NoButton here and LeftButton in
        // the press.
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
        QCoreApplication::processEvents();
    }
};

}  // namespace

TEST_F(HyperlinkTool, AClickFollowsTheFieldLinkAndRefusesAProgram)
{
    kv::framework::CmdUI ui(ID_HYPERLINK);
    view->OnUpdateCmdUI(ui);
    // A command state left unset counts as disabled and fails here.
    ASSERT_TRUE(ui.enabled().value_or(false));
    ASSERT_TRUE(view->OnCmdMsg(ID_HYPERLINK));
    EXPECT_EQ(mapViewSettings().currentToolId, ID_HYPERLINK);

    click(5, 5);
    ASSERT_EQ(handler.opened.size(), 1u);
    EXPECT_EQ(handler.opened[0], QUrl(QStringLiteral("https://example.org/one")));
    EXPECT_TRUE(UiSeam::messages().empty());

    // No link: nothing opens and nothing is asked.
    click(25, 5);
    // The click before hit square 2, whose link is null; this one lies beyond all the squares.
    click(100, 100);
    EXPECT_EQ(handler.opened.size(), 1u);
    EXPECT_TRUE(UiSeam::messages().empty());

    // A program: refused, named in the message.
    click(45, 5);
    EXPECT_EQ(handler.opened.size(), 1u);
    // Stops the test on an empty log, which the index below could not survive.
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_TRUE(UiSeam::messages()[0].text.contains(QStringLiteral("/bin/sh")));
}

TEST_F(HyperlinkTool, SeveralLinksOpenTheDialogWhichWritesOnlyWhatChanged)
{
    auto stored = layer.query<ILayerHyperlinks>();
    // In the dialog the field's link is row 0 and these two follow as rows 1 and 2. The store's
    // own count leaves the field's link out: 2 where the list shows 3.
    stored->add(1, "mailto:someone@example.org");
    stored->add(1, "http://example.org/two");
    view->SelectBuiltInTool(ID_HYPERLINK);

    // Opened and closed without changes: nothing written, nothing modified.
    doc->SetModifiedFlag(false);
    // Counts the responder's calls, since the checks inside it would pass unnoticed if no dialog
    // came up.
    int shown = 0;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto& dialog = dynamic_cast<CDlgViewLink&>(d);
        ++shown;
        QListWidget* list = dialog.list();
        EXPECT_EQ(list->count(), 3);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("https://example.org/one"));
        EXPECT_EQ(list->item(2)->text(), QStringLiteral("http://example.org/two"));
        // Link to the mail address.
        list->setCurrentRow(1);
        dialog.OnLinkTo();
        return kv::framework::IDOK;
    });
    click(5, 5);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(handler.opened.size(), 1u);
    EXPECT_EQ(handler.opened[0].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(stored->count(1), 2);
    EXPECT_FALSE(doc->IsModified());

    // The field's link cannot be removed; Remove All takes the feature's own links.
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto& dialog = dynamic_cast<CDlgViewLink&>(d);
        dialog.list()->setCurrentRow(0);
        dialog.OnRemove();
        EXPECT_EQ(dialog.list()->count(), 3);
        EXPECT_FALSE(dialog.modified());
        // Three rows become one: both stored links go and the field's link stays.
        dialog.OnRemoveAll();
        EXPECT_EQ(dialog.list()->count(), 1);
        return kv::framework::IDOK;
    });
    click(5, 5);
    EXPECT_EQ(stored->count(1), 0);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(HyperlinkTool, ButtonsFollowTheSelection)
{
    auto stored = layer.query<ILayerHyperlinks>();
    stored->add(3, "http://example.org/three");
    CDlgViewLink dialog(layer.get(), 3, view);
    dialog.Create(view);
    auto button = [&](int id) { return kv::framework::findControlAs<QPushButton>(&dialog, id); };
    QListWidget* list = dialog.list();
    // The one row is the stored link, although feature 3 also has text in its field: removing it
    // below empties the store.
    ASSERT_EQ(list->count(), 1);
    list->clearSelection();
    // Qt keeps the current row apart from the selection, so both are reset.
    list->setCurrentRow(-1);
    dialog.UpdateButtons();
    EXPECT_FALSE(button(1376)->isEnabled());
    EXPECT_FALSE(button(1075)->isEnabled());
    // 1004 needs only a filled list, while the other two need a current row.
    EXPECT_TRUE(button(1004)->isEnabled());
    list->setCurrentRow(0);
    // No UpdateButtons call here: the row change alone has to refresh the buttons.
    EXPECT_TRUE(button(1376)->isEnabled());
    EXPECT_TRUE(button(1075)->isEnabled());
    dialog.OnRemove();
    EXPECT_FALSE(button(1004)->isEnabled());
    // Ends the dialog as OK would; the store is checked after this.
    dialog.done(kv::framework::IDOK);
    EXPECT_EQ(stored->count(3), 0);
}
