// The Field Calculator of the table windows, run from the field menu as the
// user runs it: the dialog, null and failed rows, one undo step in an edit
// session, a calculation outside a session saved whole, and a stand-alone
// table; the dialog's inserting, function lists and help texts.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "common/strings/LocalizedStrings.h"
#include "document/CMapFrameData.h"
#include "editing/CEditUndoRedo.h"
#include "engine/data/IEditOperation.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiSeam.h"
#include "tables/CDlgCalculate.h"
#include "tables/TableCalculatorCommands.h"
#include "tests/tables/StandaloneTableFixture.h"
#include "tests/tables/TableWindowFixture.h"

using kv::com::ComPtr;
using kv::engine::FieldValue;
using namespace kv::ids;
using namespace kv::framework;

namespace {

// Answers the calculator with an expression (and the selected-only box).
void answerCalculator(const QString& expression, bool selectedOnly = false, QString* preset = nullptr)
{
    UiSeam::setDialogResponder([=](QDialog& d) {
        auto* dlg = qobject_cast<CDlgCalculate*>(&d);
        if (!dlg) return int(IDCANCEL);
        if (preset) *preset = dlg->expressionEdit()->text();
        dlg->expressionEdit()->setText(expression);
        dlg->selectedOnlyBox()->setChecked(selectedOnly);
        return int(IDOK);
    });
}

// Answers every message with answer, keeping their texts.
void answerMessages(int answer, QStringList& texts)
{
    UiSeam::setMessageResponder([answer, &texts](const MessageRequest& m) {
        texts << m.text;
        return answer;
    });
}

class FieldCalculatorTest : public TableWindowTest {
protected:
    void SetUp() override
    {
        TableWindowTest::SetUp();
        places = addPlaces();
        ASSERT_TRUE(places);
        places->setName("places");
        features = places.query<IFeatureLayer>()->featureClass();
        selection = places.query<IFeatureSelection>();
    }
    // The field of a place (ids 1 to 3) as the layer reads it now.
    FieldValue value(int32_t id, const char* field)
    {
        auto filter = kv::com::make<kv::engine::SpatialFilter>();
        filter->addId(id);
        ComPtr<IFeature> f = features->search(filter.get())->next();
        return f ? f->value(f->fields()->find(field)) : FieldValue();
    }
    bool calculate(CDlgTable* window, const char* heading)
    {
        return choose(window, 0, columnOf(window, QString::fromLatin1(heading)), ID_TABLE_FIELD_CALCULATOR);
    }
    ComPtr<IMapLayer> places;
    ComPtr<IFeatureClass> features;
};

}  // namespace

TEST_F(FieldCalculatorTest, InAnEditSessionNullsStayNullFailedRowsAskOnceAndOneUndoTakesItBack)
{
    ASSERT_TRUE(program.frame->router()->execute(ID_EDITOR_START_EDITING));
    CMapFrameData* frame = program.view->GetMapFrame(-99);
    ASSERT_TRUE(frame && frame->IsEditing && frame->UndoRedo);
    CDlgTable* window = openTable(places.get());
    ASSERT_TRUE(window);
    QStringList messages;

    // A null operand gives null, written as null and not as a text standing for it.
    answerCalculator(QStringLiteral("[NAME] & '-' & [POP]"));
    answerMessages(IDOK, messages);
    const int32_t steps = frame->UndoRedo->stepCount();
    ASSERT_TRUE(calculate(window, "NAME"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(value(1, "NAME"), FieldValue(std::string("Alba-300")));
    EXPECT_TRUE(kv::engine::isNull(value(2, "NAME")));
    EXPECT_EQ(value(3, "NAME"), FieldValue(std::string("Cora-40")));
    draw(window);
    EXPECT_EQ(window->grid()->GetCellText(1, columnOf(window, "NAME")), QStringLiteral("Alba-300"));
    // One undo step for the whole run, and undo gives every row back.
    EXPECT_EQ(frame->UndoRedo->stepCount(), steps + 1);
    frame->UndoRedo->Undo();
    EXPECT_EQ(value(1, "NAME"), FieldValue(std::string("Alba")));
    EXPECT_EQ(value(2, "NAME"), FieldValue(std::string("Brin")));

    // Dividing by zero fails the third place: asked once with its key, OK skips it.
    answerCalculator(QStringLiteral("100 / ([POP] - 40)"));
    ASSERT_TRUE(calculate(window, "AREA"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The calculated value is invalid for the row with FeatureID = 3.\n")))
        << messages[0].toStdString();
    EXPECT_DOUBLE_EQ(std::get<double>(value(1, "AREA")), 100.0 / 260);
    EXPECT_TRUE(kv::engine::isNull(value(2, "AREA")));
    EXPECT_EQ(value(3, "AREA"), FieldValue(7.25));

    // Cancel at the first failed row stops there: the rows after it keep their values.
    messages.clear();
    answerMessages(IDCANCEL, messages);
    answerCalculator(QStringLiteral("[POP] / ([POP] - 300)"));
    ASSERT_TRUE(calculate(window, "AREA"));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(value(3, "AREA"), FieldValue(7.25));

    // The program keeps the last expression that wrote rows for the next layer window.
    QString preset;
    answerCalculator(QString(), false, &preset);
    calculate(window, "AREA");
    EXPECT_EQ(preset, QStringLiteral("100 / ([POP] - 40)"));
    answerMessages(IDNO, messages);
    program.frame->router()->execute(ID_EDITOR_STOP_EDITING);
}

TEST_F(FieldCalculatorTest, OutsideASessionTheUserIsAskedAndTheRunIsSavedWhole)
{
    CDlgTable* window = openTable(places.get());
    ASSERT_TRUE(window);
    QStringList messages;
    // No: nothing is calculated.
    answerMessages(IDNO, messages);
    answerCalculator(QStringLiteral("[POP] * 2"));
    ASSERT_TRUE(calculate(window, "POP"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], LoadLocalizedString(IDS_MODIFICATION_CAN_NOT_BE_RESTORED));
    EXPECT_EQ(value(1, "POP"), FieldValue(int64_t(300)));

    // Yes: only the selected places, written to the data, and no session is left running.
    answerMessages(IDYES, messages);
    selectIds({3});
    answerCalculator(QStringLiteral("[POP] * 2"), true);
    ASSERT_TRUE(calculate(window, "POP"));
    EXPECT_EQ(value(1, "POP"), FieldValue(int64_t(300)));
    EXPECT_EQ(value(3, "POP"), FieldValue(int64_t(80)));
    EXPECT_EQ(places.query<IEditSession>()->editState(), 0);
    const std::string path = features.query<ILayerDataSource>()->path();
    GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    ASSERT_TRUE(ds);
    std::unique_ptr<OGRFeature> stored(ds->GetLayer(0)->GetFeature(3));
    EXPECT_EQ(stored->GetFieldAsInteger("POP"), 80);

    // A value the field refuses leaves the data as it was, and the user is told.
    messages.clear();
    answerCalculator(QStringLiteral("'many' & [NAME]"));
    ASSERT_TRUE(calculate(window, "POP"));
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(value(1, "POP"), FieldValue(int64_t(300)));
    EXPECT_EQ(places.query<IEditSession>()->editState(), 0);

    // An expression that is no expression is refused with its reason; nothing changes.
    messages.clear();
    answerCalculator(QStringLiteral("[POP] *"));
    ASSERT_TRUE(calculate(window, "POP"));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(QStringLiteral("position"))) << messages[1].toStdString();
    EXPECT_EQ(value(1, "POP"), FieldValue(int64_t(300)));
}

TEST_F(FieldCalculatorTest, TheKeyColumnIsNotCalculatedAndClosingAWindowForgetsTheExpression)
{
    CDlgTable* window = openTable(places.get());
    ASSERT_TRUE(window);
    window->OnGridClick(2, 0, 0);
    EXPECT_FALSE(window->CommandEnabled(ID_TABLE_FIELD_CALCULATOR));
    LayerCalculatorExpression() = QStringLiteral("1");
    window->close();
    EXPECT_TRUE(LayerCalculatorExpression().isEmpty());
}

// The dialog as the user works it.
TEST_F(FieldCalculatorTest, TheDialogInsertsEntriesAndShowsTheirHelp)
{
    CDlgCalculate dlg;
    ComPtr<IFeatureLayer> layer = countries.query<IFeatureLayer>();
    dlg.SetTarget(layer.get(), 0, false);
    QLineEdit* edit = nullptr;
    UiSeam::setDialogResponder([&](QDialog&) {
        edit = dlg.expressionEdit();
        // Geometry entries of a polygon layer.
        dlg.typeCombo()->setCurrentIndex(3);
        QStringList entries;
        for (int i = 0; i < dlg.functionList()->count(); ++i) entries << dlg.functionList()->item(i)->text();
        EXPECT_EQ(entries, QStringList({"AREA()", "CENTROIDX()", "CENTROIDY()", "PERIMETER()"}));
        dlg.functionList()->setCurrentRow(1);
        dlg.OnFunctionDblClk();
        EXPECT_EQ(edit->text(), QStringLiteral("CENTROIDX()"));
        EXPECT_EQ(edit->cursorPosition(), 11);
        EXPECT_TRUE(dlg.saveButton()->isEnabled());
        // Saved to "Calculate" (".exp" appended) and loaded back.
        const QString path = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/Calculate");
        UiSeam::setFileResponder([path](const FileDialogRequest& r) {
            return FileDialogResult{true, {r.open ? path + QStringLiteral(".exp") : path}, 1};
        });
        dlg.saveButton()->click();
        edit->clear();
        EXPECT_FALSE(dlg.saveButton()->isEnabled());
        dlg.loadButton()->click();
        EXPECT_EQ(edit->text(), QStringLiteral("CENTROIDX()"));
        return int(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_TRUE(edit);

    struct Case {
        QString before;
        int caretAt;
        QString entry;
        int offset;
        QString after;
        int caret;
    } cases[] = {
        {"", 0, "ROUND(,)", 6, "ROUND(,)", 6},
        {"A", 1, "ROUND(,)", 6, "A ROUND(,)", 8},
        {"A", 1, "PI()", 0, "A PI()", 6},
        {"[X]+1", 3, "*", 0, "[X] * +1", 6},
    };
    for (const Case& c : cases) {
        edit->setText(c.before);
        edit->setCursorPosition(c.caretAt);
        dlg.InsertText(c.entry, c.offset);
        EXPECT_EQ(edit->text(), c.after) << c.before.toStdString() << " + " << c.entry.toStdString();
        EXPECT_EQ(edit->cursorPosition(), c.caret) << c.after.toStdString();
    }
    // Caret offsets: right behind the "(", behind the whole of PI() and every geometry entry.
    for (const auto& e : CDlgCalculate::FunctionEntries(0, {}))
        if (e.text == QLatin1String("ROUND(,)")) EXPECT_EQ(e.caret, 6);
        else if (e.text == QLatin1String("PI()"))
            EXPECT_EQ(e.caret, 0);
    EXPECT_TRUE(CDlgCalculate::FunctionHelp(QStringLiteral("GETZ()")).isEmpty());
    EXPECT_EQ(CDlgCalculate::FunctionHelp(QStringLiteral("STARTX()")),
              QStringLiteral("Returns the X coordinate value of line start."));
    EXPECT_TRUE(CDlgCalculate::FunctionHelp(QStringLiteral("YEAR()")).startsWith(QStringLiteral("YEAR(date)")));
}

namespace {
class StandaloneCalculatorTest : public StandaloneTableTest {
protected:
    StandaloneCalculatorTest() : StandaloneTableTest(QStringLiteral("calculator")) {}
};
}  // namespace

TEST_F(StandaloneCalculatorTest, TheSelectedRowsOfATableAreCalculatedAndSaved)
{
    ScopedResponders scoped;
    ComPtr<ITable> table = window->table();
    ASSERT_TRUE(table);
    const int32_t field = table->tableFields()->find("HOVAL");
    ASSERT_GE(field, 0);
    const FieldValue first = table->row(0)->value(field);
    window->SetSelectedRecords({1, 2});
    int column = -1;
    for (int c = 0; c < window->grid()->GetColumnCount(); ++c)
        if (window->grid()->GetCellText(0, c) == QLatin1String("HOVAL")) column = c;
    ASSERT_GT(column, 0);
    window->OnGridClick(2, 0, column);
    QStringList messages;
    answerMessages(IDYES, messages);
    answerCalculator(QStringLiteral("[CRIME] + 1000"), true);
    ASSERT_TRUE(choose(IDR_TABLE_FIELD_MENU, ID_TABLE_FIELD_CALCULATOR));
    EXPECT_EQ(messages.size(), 1);
    table = window->table();
    const int32_t crime = table->tableFields()->find("CRIME");
    EXPECT_EQ(table->row(0)->value(field), first);
    for (int32_t position : {1, 2})
        EXPECT_NEAR(*kv::engine::toNumber(table->row(position)->value(field)),
                    *kv::engine::toNumber(table->row(position)->value(crime)) + 1000, 1e-4);
    EXPECT_EQ(window->calculatorExpression(), QStringLiteral("[CRIME] + 1000"));
}
