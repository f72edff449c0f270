// Every Insert command on the page, and a text drawn on it, is one step of
// Edit > Undo: undo takes the new element away, redo brings the same element
// back, selected. New page elements take the default graphic styles.
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QImage>
#include <QLineEdit>

#include "app/CMainFrame.h"
#include "document/tools/CGraphicTool.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/layout/LayoutTestSupport.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using kv::test::LayoutProgram;

TEST_F(LayoutProgram, EachInsertIsOneUndoStep)
{
    kv::framework::ScopedResponders responders;
    paintPage();
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString png = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/mark.png");
    ASSERT_TRUE(image.save(png, "PNG"));
    UiSeam::setFileResponder([&](const kv::framework::FileDialogRequest&) {
        kv::framework::FileDialogResult r;
        r.accepted = true;
        r.files << png;
        return r;
    });
    UiSeam::setDialogResponder([](QDialog&) { return kv::framework::IDOK; });
    auto layer = layout->graphicsLayer();
    auto selection = layer.query<IElementSelection>();
    const QPoint centre = layout->rect().center();
    for (int id : {kv::ids::ID_INSERT_LEGEND, kv::ids::ID_INSERT_NORTH_ARROW, kv::ids::ID_INSERT_SCALE_BAR,
                   kv::ids::ID_INSERT_SCALE_TEXT, kv::ids::ID_DRAW_TEXT, kv::ids::ID_DRAW_PICTURE}) {
        // Something else selected before, to see the selection come back too.
        selection->clearSelection();
        selection->select(layer->element(0).get());
        const int before = layer->count();
        // The text is drawn with the Text tool and worded where it stands.
        if (id == kv::ids::ID_DRAW_TEXT)
            ASSERT_TRUE(drawText(centre, QStringLiteral("Title")));
        else
            ASSERT_TRUE(run(id)) << id;
        ASSERT_EQ(layer->count(), before + 1) << id;
        const ComPtr<IMapElement> added = layer->element(before);
        ASSERT_TRUE(enabled(kv::ids::ID_EDIT_UNDO)) << id;
        ASSERT_TRUE(run(kv::ids::ID_EDIT_UNDO));
        EXPECT_EQ(layer->count(), before) << id << ": one undo takes the element away";
        ASSERT_EQ(selection->selectedCount(), 1) << id;
        EXPECT_EQ(selection->selected(0).get(), layer->element(0).get()) << id << ": the earlier selection is back";
        ASSERT_TRUE(enabled(kv::ids::ID_EDIT_REDO)) << id;
        ASSERT_TRUE(run(kv::ids::ID_EDIT_REDO));
        ASSERT_EQ(layer->count(), before + 1) << id;
        EXPECT_EQ(layer->element(before).get(), added.get()) << id << ": redo brings the same element back";
        ASSERT_EQ(selection->selectedCount(), 1) << id;
        EXPECT_EQ(selection->selected(0).get(), added.get()) << id;
    }
    // The worded title came back with its words.
    bool title = false;
    for (int32_t i = 0; i < layer->count(); ++i)
        if (auto t = layer->element(i).query<ITextElement>()) title = title || t->text() == "Title";
    EXPECT_TRUE(title);
}

TEST_F(LayoutProgram, NewTitlesAndLegendsTakeTheDefaultStyles)
{
    kv::framework::ScopedResponders responders;
    paintPage();
    CGraphicTool& styles = program.frame->graphicStyles();
    styles.fontName = "DejaVu Serif";
    styles.bold = true;
    styles.SetTextColor(0x0000C0);
    styles.SetLineColor(0xC00000);
    UiSeam::setDialogResponder([](QDialog&) { return kv::framework::IDOK; });
    auto layer = layout->graphicsLayer();
    ASSERT_TRUE(drawText(layout->rect().center(), QStringLiteral("Title")));
    auto title = layer->element(layer->count() - 1);
    auto text = kv::com::query<ITextSymbol>(title->symbol().get());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->color(), 0x0000C0u);
    EXPECT_EQ(text->font().name, "DejaVu Serif");
    EXPECT_GE(text->font().weight, 700);
    EXPECT_EQ(text->font().size, styles.fontSize * layout->GetPageScaleToA4()) << "a text's size follows the sheet";
    ASSERT_TRUE(run(kv::ids::ID_DRAW_SELECT_GRAPHICS));

    ASSERT_TRUE(run(kv::ids::ID_INSERT_LEGEND));
    auto legend = layer->element(layer->count() - 1);
    auto frame = kv::com::query<ISimpleFillSymbol>(legend->symbol().get());
    ASSERT_TRUE(frame) << "the legend is framed";
    EXPECT_EQ(frame->style(), kFillHollow) << "not filled";
    EXPECT_EQ(frame->outline()->color(), 0xC00000u);
    styles.CreateDefaultSymbols();
}

// Insert > North Arrow and the other surrounds open the new element's
// properties: Cancel there inserts nothing and leaves no undo step; OK keeps
// the element and its settings as one step.
TEST_F(LayoutProgram, CancelInTheNewElementsPropertiesInsertsNothing)
{
    kv::framework::ScopedResponders responders;
    paintPage();
    auto layer = layout->graphicsLayer();
    bool accept = false;
    int shown = 0;
    // The dialog's own Cancel or OK button, pressed as the user does.
    UiSeam::setDialogResponder([&](QDialog& d) {
        ++shown;
        auto* buttons = d.findChild<QDialogButtonBox*>();
        if (!buttons) return int(kv::framework::IDCANCEL);
        QTest::mouseClick(buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
        return d.result() == QDialog::Accepted ? int(kv::framework::IDOK) : int(kv::framework::IDCANCEL);
    });
    for (int id : {kv::ids::ID_INSERT_LEGEND, kv::ids::ID_INSERT_NORTH_ARROW, kv::ids::ID_INSERT_SCALE_BAR,
                   kv::ids::ID_INSERT_SCALE_TEXT}) {
        const int before = layer->count();
        const int steps = layout->undoRecord().stepCount();
        accept = false;
        shown = 0;
        ASSERT_TRUE(run(id)) << id;
        EXPECT_EQ(shown, 1) << id << ": the properties opened";
        EXPECT_EQ(layer->count(), before) << id << ": Cancel inserts nothing";
        EXPECT_EQ(layout->undoRecord().stepCount(), steps) << id;
        accept = true;
        ASSERT_TRUE(run(id)) << id;
        EXPECT_EQ(layer->count(), before + 1) << id << ": OK keeps it";
        EXPECT_EQ(layout->undoRecord().stepCount(), steps + 1) << id;
    }
}
