// Selection Options in the shown program: the layers with their selection
// counts and selectable flags, Select All and Clear All, and the rectangle
// mode and tolerance kept in the program's settings.
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "document/SelectionSettings.h"
#include "engine/data/SpatialFilter.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgSelByAtt.h"
#include "tables/CDlgSelByFtr.h"
#include "tables/CDlgSelOption.h"
#include "tables/SelectionToolWindows.h"
#include "tests/tables/SelectionToolsFixture.h"

using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

class SelectionOptionsTest : public SelectionToolsTest {
protected:
    void SetUp() override
    {
        SelectionToolsTest::SetUp();
        kv::document::SetSelectionType(kv::document::kSelectionTypeDefault);
        kv::document::SetSelectionTolerance(kv::document::kSelectionToleranceDefault);
    }
    CDlgSelOption* open()
    {
        EXPECT_TRUE(commandEnabled(ID_SELECTION_OPTIONS));
        EXPECT_TRUE(run(ID_SELECTION_OPTIONS));
        return kv::tables::FindSelectionOptions(program.view);
    }
    static std::vector<bool> checks(QListWidget* list)
    {
        std::vector<bool> out;
        for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->checkState() == Qt::Checked);
        return out;
    }
};

}  // namespace

TEST_F(SelectionOptionsTest, ListsLayersWithTheirCountsAndSetsTheirFlags)
{
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    for (int32_t id = 1; id <= 12; ++id) filter->addId(id);
    countries.query<IFeatureSelection>()->select(filter.get(), kSelectReplace);
    people.query<IFeatureSelection>()->setSelectable(false);

    CDlgSelOption* dlg = open();
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(dlg->isVisible());
    auto* list = control<QListWidget>(dlg, 1011);
    EXPECT_EQ(texts(list), (std::vector<QString>{"people", "world (12)"}));
    EXPECT_EQ(checks(list), (std::vector<bool>{false, true}));

    // A check sets the flag at once; Clear All and Select All set every one.
    list->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(people.query<IFeatureSelection>()->selectable());
    control<QPushButton>(dlg, 8803)->click();
    EXPECT_EQ(checks(list), (std::vector<bool>{false, false}));
    EXPECT_FALSE(people.query<IFeatureSelection>()->selectable());
    EXPECT_FALSE(countries.query<IFeatureSelection>()->selectable());
    control<QPushButton>(dlg, 8802)->click();
    EXPECT_TRUE(people.query<IFeatureSelection>()->selectable());
    EXPECT_TRUE(countries.query<IFeatureSelection>()->selectable());

    // The selection message lists the counts again.
    countries.query<IFeatureSelection>()->clear();
    kv::framework::sendMessage(dlg, kv::framework::WM_KV_SELECTION_CHANGED);
    EXPECT_EQ(texts(list), (std::vector<QString>{"people", "world"}));
}

TEST_F(SelectionOptionsTest, KeepsTheRectangleModeAndToleranceInTheSettings)
{
    CDlgSelOption* dlg = open();
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(control<QRadioButton>(dlg, 8805)->isChecked());
    EXPECT_EQ(control<QLineEdit>(dlg, 1013)->text(), "3");

    control<QRadioButton>(dlg, 8807)->click();
    EXPECT_EQ(kv::document::SelectionType(), 7);
    EXPECT_EQ(program.app->selectiontype, 7);  // saved with the program's settings
    control<QRadioButton>(dlg, 8806)->click();
    EXPECT_EQ(kv::document::SelectionType(), 3);

    std::vector<QString> asked;
    UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& r) {
        asked.push_back(r.text);
        return kv::framework::IDOK;
    });
    auto* tolerance = control<QLineEdit>(dlg, 1013);
    tolerance->clear();
    tolerance->insert("12");
    EXPECT_EQ(kv::document::SelectionTolerance(), 12);
    EXPECT_EQ(program.app->selectiontolerance, 12);
    EXPECT_TRUE(asked.empty());
    tolerance->insert("0");  // 120
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.back(), "Please enter an integer between 0 and 100.");
    EXPECT_EQ(kv::document::SelectionTolerance(), 12);
    tolerance->selectAll();
    tolerance->del();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked.back(), "Please enter an integer.");

    // A window made later (another view's) starts from the stored values.
    CDlgSelOption later(map.get(), program.view);
    EXPECT_EQ(later.m_mode, 1);
    EXPECT_EQ(later.m_tolerance, 12);
    EXPECT_EQ(CDlgSelOption::ModeOfCode(5), -1);
}

// A label's "&" marks the letter that moves the focus to its control, never a
// character shown: every such label of the three selection windows has one.
TEST_F(SelectionOptionsTest, EveryMnemonicLabelOfTheSelectionWindowsLeadsToItsControl)
{
    for (const int id : {ID_SELECTION_BY_ATTRIBUTES, ID_SELECTION_BY_FEATURES, ID_SELECTION_OPTIONS}) {
        ASSERT_TRUE(run(id)) << id;
        QWidget* dlg = id == ID_SELECTION_BY_ATTRIBUTES ? static_cast<QWidget*>(kv::tables::FindSelectByAttributes(program.view))
                       : id == ID_SELECTION_BY_FEATURES ? static_cast<QWidget*>(kv::tables::FindSelectByFeatures(program.view))
                                                        : static_cast<QWidget*>(kv::tables::FindSelectionOptions(program.view));
        ASSERT_TRUE(dlg) << id;
        int mnemonics = 0;
        for (QLabel* label : dlg->findChildren<QLabel*>()) {
            if (!label->text().contains('&')) continue;
            ++mnemonics;
            ASSERT_TRUE(label->buddy()) << label->text().toStdString();
            EXPECT_TRUE(dlg->isAncestorOf(label->buddy())) << label->text().toStdString();
        }
        EXPECT_EQ(mnemonics, id == ID_SELECTION_BY_ATTRIBUTES ? 4 : id == ID_SELECTION_BY_FEATURES ? 2 : 0) << id;
    }
}

TEST_F(SelectionOptionsTest, TheOpenWindowShowsFlagsChangedElsewhereAndNeverWritesOldOnesBack)
{
    CDlgSelOption* dlg = open();
    ASSERT_TRUE(dlg);
    auto* list = control<QListWidget>(dlg, 1011);
    ASSERT_EQ(texts(list), (std::vector<QString>{"people", "world"}));
    EXPECT_EQ(checks(list), (std::vector<bool>{true, true}));

    // Make This The Only Selectable Layer, from the map contents.
    kv::panes::ClearMarks(tree);
    kv::panes::MarkItem(node(people.get()));
    pane->RunCommand(ID_LAYER_MAKE_ONLY_SELECTABLE);
    ASSERT_FALSE(countries.query<IFeatureSelection>()->selectable());
    EXPECT_EQ(checks(list), (std::vector<bool>{true, false}));

    // A flag set where the window is not told (a script, say): the box the
    // user changes next writes its own layer's flag and no other.
    countries.query<IFeatureSelection>()->setSelectable(true);
    list->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(people.query<IFeatureSelection>()->selectable());
    EXPECT_TRUE(countries.query<IFeatureSelection>()->selectable());
}
