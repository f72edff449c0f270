// The identify pane's hyperlink commands through its result menu: Add To
// Hyperlink stores a link for the feature, Hyperlink Manager lists and
// changes the feature's links; both are offered only for a feature with an
// id under a feature layer.
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QTreeWidget>
#include <map>

#include "engine/carto/ILayerExtras.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "tables/CDlgAddLink.h"
#include "tests/windows/IdentifyFixture.h"
#include "windows/CDlgViewLink.h"

using kv::framework::UiSeam;

namespace {

class IdentifyHyperlinks : public IdentifyTest {
protected:
    void TearDown() override
    {
        UiSeam::setMenuResponder(nullptr);
        UiSeam::setDialogResponder(nullptr);
        IdentifyTest::TearDown();
    }

    // Opens the result menu on a node and chooses the item with that text
    // (none: only reads the menu). Gives whether each item was enabled.
    std::map<QString, bool> resultMenu(QTreeWidgetItem* node, const QString& choose = {})
    {
        std::map<QString, bool> enabled;
        UiSeam::setMenuResponder([&](QMenu& menu) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* a : menu.actions()) {
                enabled[a->text()] = a->isEnabled();
                if (a->text() == choose && a->isEnabled()) chosen = a;
            }
            return chosen;
        });
        QTreeWidget* results = identify->resultTree();
        Q_EMIT results->customContextMenuRequested(results->visualItemRect(node).center());
        UiSeam::setMenuResponder(nullptr);
        return enabled;
    }

    // Answers the Add Hyperlink dialog with a URL typed into it.
    static void typeUrl(const QString& url)
    {
        UiSeam::setDialogResponder([url](QDialog& d) {
            EXPECT_TRUE(dynamic_cast<CDlgAddLink*>(&d));
            for (auto* edit : d.findChildren<QLineEdit*>())
                if (kv::framework::controlId(edit) == 1013) edit->setText(url);
            return int(kv::framework::IDOK);
        });
    }
};

const QString kAdd = QStringLiteral("Add To &Hyperlink...");
const QString kManager = QStringLiteral("Hyperlink &Manager...");

}  // namespace

TEST_F(IdentifyHyperlinks, AddToHyperlinkStoresTheTypedLinkForTheFeatureAndMarksTheDocument)
{
    auto layer = addSquares("parcels", {{10, 10, 5, 1, "first"}});
    clickAt(12, 12);
    QTreeWidgetItem* layerNode = identify->resultTree()->topLevelItem(0);
    ASSERT_TRUE(layerNode && layerNode->childCount() == 1);
    QTreeWidgetItem* result = layerNode->child(0);
    const int32_t fid = identify->resultOf(result)->fid;
    ASSERT_GE(fid, 0);
    auto links = layer.query<ILayerHyperlinks>();
    ASSERT_TRUE(links);

    // The layer node is no feature: neither command is offered there.
    auto onLayer = resultMenu(layerNode);
    EXPECT_FALSE(onLayer.at(kAdd));
    EXPECT_FALSE(onLayer.at(kManager));

    struct Case {
        const char* typed;
        int count;            // links of the feature afterwards
        const char* stored;   // the last link
    };
    const Case cases[] = {
        {" example.org/parcel ", 1, "http://example.org/parcel"},
        {"HTTP://Example.org/Two", 2, "HTTP://Example.org/Two"},
        {"   ", 2, "HTTP://Example.org/Two"},
    };
    for (const Case& c : cases) {
        program.doc->SetModifiedFlag(false);
        typeUrl(QString::fromUtf8(c.typed));
        auto onResult = resultMenu(result, kAdd);
        EXPECT_TRUE(onResult.at(kAdd));
        EXPECT_TRUE(onResult.at(kManager));
        ASSERT_EQ(links->count(fid), c.count) << c.typed;
        EXPECT_EQ(links->link(fid, c.count - 1), c.stored);
        // Nothing stored, nothing changed.
        EXPECT_EQ(program.doc->IsModified(), std::string(c.typed) != "   ") << c.typed;
    }
}

TEST_F(IdentifyHyperlinks, HyperlinkManagerListsTheFeaturesLinksAndWritesBackWhatChanged)
{
    auto layer = addSquares("parcels", {{10, 10, 5, 1, "first"}, {30, 30, 5, 2, "second"}});
    clickAt(12, 12);
    QTreeWidgetItem* result = identify->resultTree()->topLevelItem(0)->child(0);
    const int32_t fid = identify->resultOf(result)->fid;
    auto links = layer.query<ILayerHyperlinks>();
    links->add(fid, "http://example.org/a");
    links->add(fid, "http://example.org/b");
    links->add(fid + 100, "http://example.org/other");

    // Opened and closed without a change: nothing written.
    program.doc->SetModifiedFlag(false);
    QStringList shown;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto& dialog = dynamic_cast<CDlgViewLink&>(d);
        for (int i = 0; i < dialog.list()->count(); ++i) shown << dialog.list()->item(i)->text();
        return int(kv::framework::IDOK);
    });
    resultMenu(result, kManager);
    EXPECT_EQ(shown, (QStringList{"http://example.org/a", "http://example.org/b"}));
    EXPECT_FALSE(program.doc->IsModified());

    // One removed: the feature keeps the other, the other feature keeps its own.
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto& dialog = dynamic_cast<CDlgViewLink&>(d);
        dialog.list()->setCurrentRow(0);
        dialog.OnRemove();
        return int(kv::framework::IDOK);
    });
    resultMenu(result, kManager);
    ASSERT_EQ(links->count(fid), 1);
    EXPECT_EQ(links->link(fid, 0), "http://example.org/b");
    EXPECT_EQ(links->count(fid + 100), 1);
    EXPECT_TRUE(program.doc->IsModified());
}

TEST_F(IdentifyHyperlinks, AResultWhoseLayerLeftTheMapOffersNoHyperlinkCommands)
{
    auto layer = addSquares("parcels", {{10, 10, 5, 1, "first"}});
    clickAt(12, 12);
    // Taken from the map behind the pane's back: the result node stays for now.
    layers->remove(layer.get());
    ASSERT_EQ(identify->resultTree()->topLevelItemCount(), 1);
    QTreeWidgetItem* result = identify->resultTree()->topLevelItem(0)->child(0);
    ASSERT_TRUE(result);
    auto menu = resultMenu(result);
    EXPECT_FALSE(menu.at(kAdd));
    EXPECT_FALSE(menu.at(kManager));
}
