// The Editing page of the Options sheet felt in the edit session once it is
// applied: the attributes of a feature just created shown at once, and a
// moved vertex stretching its line.
#include "tests/editing/EditSessionFixture.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "app/COptionSheet.h"
#include "app/OptionPages.h"
#include "document/CKestrava3View.h"
#include "document/MapEditState.h"
#include "document/IFrameEditing.h"
#include "document/MapViewEventSink.h"
#include "editing/CAttWnd.h"
#include "editing/CEditList.h"
#include "editing/CVertexWnd.h"
#include "editing/EditPanes.h"
#include "engine/editing/IGeometryEditTool.h"
#include "platform/framework/ControlId.h"

using namespace kv::ids;

namespace {

class EditingOptionsTest : public EditSessionTest {
protected:
    void TearDown() override
    {
        applyEditingOptions(false, false);
        EditSessionTest::TearDown();
    }
    // Tools > Options..., Editing: the two check boxes, Apply, then Cancel.
    void applyEditingOptions(bool attributes, bool stretch)
    {
        kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
            auto* sheet = dynamic_cast<COptionSheet*>(&d);
            if (!sheet) return int(kv::framework::IDCANCEL);
            QWidget* page = sheet->editingPage();
            for (int i = 0; i < sheet->GetPageCount(); ++i)
                if (sheet->GetPage(i) == page) sheet->SetActivePage(i);
            kv::framework::findControlAs<QCheckBox>(page, 3001)->setChecked(attributes);
            kv::framework::findControlAs<QCheckBox>(page, 3002)->setChecked(stretch);
            if (QPushButton* apply = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)) apply->click();
            return int(kv::framework::IDCANCEL);
        });
        EXPECT_TRUE(run(ID_TOOLS_OPTIONS));
        kv::framework::UiSeam::setDialogResponder(nullptr);
    }
    IGeometryEditTool* editor() { return program.view->editState().geometryEditTool().get(); }
};

}  // namespace

TEST_F(EditingOptionsTest, NewFeaturesShowInTheAttributesPaneWhenChosen)
{
    Layer parcels = addCopy("nc.shp", "parcels");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    frameEditing().setEditTarget(parcels.query<IFeatureLayer>().get());
    ASSERT_TRUE(run(ID_EDITOR_CREATE_NEW_FEATURE));
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    program.view->FullExtent();
    auto t = program.view->displayTransformation();
    const QPoint c = t->deviceFrame().center();
    const auto fc = parcels.query<IFeatureLayer>()->featureClass();
    for (bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "chosen" : "not chosen");
        applyEditingOptions(chosen, false);
        CAttWnd* pane = kv::editing::AttributePane();
        ASSERT_TRUE(pane);
        auto* dock = qobject_cast<QDockWidget*>(pane->parentWidget());
        ASSERT_TRUE(dock);
        dock->hide();
        const int32_t before = fc->featureCount(nullptr);
        // A triangle drawn with the Sketch tool on the map, then Finish Sketch.
        for (QPoint p : {c + QPoint(-60, -40), c + QPoint(60, -40), c + QPoint(60, 40)}) {
            const WKSPoint m = t->deviceToMap(p.x(), p.y());
            program.view->mapEventSink()->onMouseMove(0, 0, p.x(), p.y(), m.x, m.y);
            program.view->mapEventSink()->onMouseDown(kButtonLeft, 0, p.x(), p.y(), m.x, m.y);
            program.view->mapEventSink()->onMouseUp(kButtonLeft, 0, p.x(), p.y(), m.x, m.y);
        }
        ASSERT_EQ(editor()->vertexCount(0), 3);
        ASSERT_TRUE(enabled(ID_SKETCH_FINISH));
        ASSERT_TRUE(run(ID_SKETCH_FINISH));
        ASSERT_EQ(fc->featureCount(nullptr), before + 1);
        EXPECT_EQ(dock->isVisible(), chosen);
        if (!chosen) continue;
        // The new feature, the selection now, is the one listed.
        ASSERT_EQ(pane->listedCount(), 1);
        const int32_t created = pane->tree()->topLevelItem(0)->child(0)->data(0, Qt::UserRole).toInt();
        EXPECT_EQ(parcels.query<IFeatureSelection>()->idAt(0), created);
        EXPECT_EQ(pane->fieldList()->CellText(0, 1), QString::number(created));
    }
}

TEST_F(EditingOptionsTest, AMovedVertexStretchesItsLineWhenChosen)
{
    struct Case {
        const char* what;
        bool stretch;
        std::vector<double> xs;  // of the line's vertices after the last one went from 30 to 60
    };
    const Case cases[] = {
        {"only the vertex", false, {0, 10, 20, 60}},
        // Each vertex follows by its share of the length from the start.
        {"stretched", true, {0, 20, 40, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        applyEditingOptions(false, c.stretch);
        editor()->startSketch(2, false, false, nullptr);
        for (double x : {0.0, 10.0, 20.0, 30.0}) editor()->insertVertex(-1, -1, SketchVertex{x, 0, 0, 0});
        // Typed into the vertex pane ...
        ASSERT_TRUE(run(ID_EDITOR_VERTEX_PROPERTIES));
        CVertexWnd* pane = kv::editing::VertexPane();
        ASSERT_TRUE(pane);
        gxEditCell* box = pane->vertexList()->EditSubItem(3, 1);
        ASSERT_TRUE(box);
        box->setText("60");
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
        std::vector<double> xs;
        for (int i = 0; i < editor()->vertexCount(0); ++i) xs.push_back(editor()->vertex(0, i).x);
        EXPECT_EQ(xs, c.xs);
        // ... and the rows show the line as it is now.
        EXPECT_EQ(pane->vertexList()->CellText(1, 1), QString::number(c.xs[1]));
        // A drag moves the same vertex in steps: the line ends as after one move.
        for (double x : {45.0, 90.0}) editor()->moveVertex(0, 3, SketchVertex{x, 0, 0, 0});
        EXPECT_DOUBLE_EQ(editor()->vertex(0, 1).x, c.stretch ? 30 : c.xs[1]);
        EXPECT_DOUBLE_EQ(editor()->vertex(0, 0).x, 0) << "the other end stays";
    }
}
