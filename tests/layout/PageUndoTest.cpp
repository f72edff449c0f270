// The page's undo record and the map frames: undo and redo of page edits
// keep the frames the document has now and what they show, the record keeps
// the latest steps and shares what a step did not change, and a symbol taken
// away in the element's properties is taken away by redo and stays away
// after the document is reopened.
#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>

#include "document/CKestrava3View.h"
#include "engine/elements/PictureElement.h"
#include "layout/PageSnapshot.h"
#include "layout/PageUndoRecord.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/layout/LayoutTestSupport.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using kv::test::LayoutProgram;
using namespace kv::ids;

namespace {

// Fixture with a painted default page and three of its elements. The members hold references, so a
// test can delete the title and still ask the layer for that very object: after undo, indexOf
// finds the same element, not a copy.
struct PageUndo : LayoutProgram {
    ComPtr<IMapElement> frame, title, legend;

    void SetUp() override
    {
        LayoutProgram::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone, so without this
        // check the lines below would run on a half-built program.
        if (HasFatalFailure()) return;
        // Painting sets up the page and puts the default elements on it; the lookups below need
        // them there.
        paintPage();
        frame = pageElementOf<IMapFrameElement>();
        title = pageElementOf<ITextElement>();
        legend = pageElementOf<ILegendElement>();
        ASSERT_TRUE(frame && title && legend) << "the default page has a map frame, a title and a legend";
        ASSERT_TRUE(run(ID_DRAW_SELECT_GRAPHICS));
    }
    ComPtr<IElementSelection> selection() { return layout->graphicsLayer().query<IElementSelection>(); }
    // Selects the title alone and sends one Right key to the layout. Each call makes one undo step
    // and moves the title right by the page distance of one pixel.
    void nudgeTitle()
    {
        selection()->clearSelection();
        selection()->select(title.get());
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(layout, &right);
    }
    // Counts instead of stopping at the first match, so that a map given two frames shows as 2.
    // Maps are compared through IUnknown, the interface whose pointer COM keeps the same for one
    // object; pointers to other interfaces of it may differ.
    int framesOf(IMap* map)
    {
        int n = 0;
        for (const auto& e : layout->CollectMapFrameElements())
            if (e.query<IMapFrameElement>()->map().query<IUnknown>().get() == kv::com::query<IUnknown>(map).get()) ++n;
        return n;
    }
};

// Colours depend on the position, so the PNG does not shrink to almost nothing as a plain image
// would. Pixel (40, 20) is (280 % 256, 260 % 256, 800 % 256) = (24, 4, 32).
std::string pngBytes(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Compares edge by edge with a tolerance, since boxes that were moved and moved back can differ in
// the last digits.
bool sameBox(const WKSEnvelope& a, const WKSEnvelope& b)
{
    return std::abs(a.minx - b.minx) < 1e-9 && std::abs(a.miny - b.miny) < 1e-9 && std::abs(a.maxx - b.maxx) < 1e-9 &&
           std::abs(a.maxy - b.maxy) < 1e-9;
}

}  // namespace

TEST_F(PageUndo, UndoAndRedoKeepAMapFrameAddedAfterTheStep)
{
    // The step before the new frame: a nudge leaves the drawing order, a
    // delete changes it.
    struct Case {
        const char* what;
        bool deleteTitle;
    };
    for (const Case& c : {Case{"nudge", false}, Case{"delete", true}}) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case: the nudge case ends with its step redone, so the delete case
        // starts with the title one pixel further right.
        const WKSEnvelope titleAt = title->bounds();
        if (c.deleteTitle) {
            selection()->clearSelection();
            selection()->select(title.get());
            ASSERT_TRUE(run(ID_EDIT_CLEAR));
            ASSERT_LT(layout->graphicsLayer()->indexOf(title.get()), 0);
        } else {
            nudgeTitle();
        }
        // Insert Data Frame: a new map and its frame on the page, no undo step.
        const int maps = program.view->frameCount();
        ASSERT_TRUE(run(ID_INSERT_MAP_FRAME));
        ASSERT_EQ(program.view->frameCount(), maps + 1);
        // Frames are numbered from zero, so the count before the insert is the index of the new
        // one: with one frame before, the new one is at 1.
        IMap* added = program.view->GetMapFrame(maps)->Map.get();
        // The frame is added here if the command did not already do so; either way exactly one
        // must stand for the new map.
        if (framesOf(added) == 0) layout->AddMapFrameElement(added);
        ASSERT_EQ(framesOf(added), 1);
        const ComPtr<IMapElement> frameOfAdded = [&] {
            for (const auto& e : layout->CollectMapFrameElements())
                if (e.query<IMapFrameElement>()->map().query<IUnknown>().get() == kv::com::query<IUnknown>(added).get())
                    return e;
            return ComPtr<IMapElement>();
        }();

        // Inserting the frame left no step, so this undo reaches back to the nudge or the delete
        // made before it. The page it restores dates from before the new frame, which must survive
        // all the same.
        ASSERT_TRUE(run(ID_EDIT_UNDO));
        EXPECT_GE(layout->graphicsLayer()->indexOf(title.get()), 0) << "the step is taken back";
        EXPECT_TRUE(sameBox(title->bounds(), titleAt));
        EXPECT_GE(layout->graphicsLayer()->indexOf(frameOfAdded.get()), 0) << "the new map keeps its frame";
        EXPECT_GE(layout->graphicsLayer()->indexOf(frame.get()), 0);
        ASSERT_TRUE(run(ID_EDIT_REDO));
        // Redo removes the title again in the delete case and leaves it on the page in the nudge
        // case.
        EXPECT_EQ(layout->graphicsLayer()->indexOf(title.get()) < 0, c.deleteTitle);
        EXPECT_GE(layout->graphicsLayer()->indexOf(frameOfAdded.get()), 0);
        EXPECT_EQ(framesOf(added), 1);
        // The map tools find the new map's frame.
        program.view->ActivateMapFrame(added, true);
        EXPECT_EQ(layout->GetMapFrameElement().get(), frameOfAdded.get());
        // Puts the title back after the delete case, so the loop leaves the page with it.
        if (c.deleteTitle) ASSERT_TRUE(run(ID_EDIT_UNDO));
    }
}

TEST_F(PageUndo, ASnapshotBringsBackNoFrameOfAMapThatIsGone)
{
    auto layer = layout->graphicsLayer();
    // Captured while the frame is still on the page, so the snapshot holds it and the callback
    // given to RestorePage decides whether it returns.
    const kv::layout::PageSnapshot withFrame = kv::layout::CapturePage(layer.get());
    ASSERT_GE(layer->indexOf(frame.get()), 0);
    layer->remove(frame.get());
    struct Case {
        const char* what;
        bool mapLive;
        bool frameBack;
    };
    for (const Case& c : {Case{"map still in the document", true, true}, Case{"map removed", false, false}}) {
        // The first case brings the frame back, so it has to go again before the second; otherwise
        // that one would start with the frame already there.
        if (layer->indexOf(frame.get()) >= 0) layer->remove(frame.get());
        kv::layout::RestorePage(layer.get(), withFrame, [&](IMapElement*) { return c.mapLive; });
        EXPECT_EQ(layer->indexOf(frame.get()) >= 0, c.frameBack) << c.what;
        // The callback answers the same whatever element it is given, yet the title stays even
        // when the answer is false: it must not decide about elements other than map frames.
        EXPECT_GE(layer->indexOf(title.get()), 0) << c.what;
    }
}

TEST_F(PageUndo, UndoOfAnUnrelatedEditKeepsTheFramesExtentAndDraftMode)
{
    auto f = frame.query<IMapFrameElement>();
    const WKSEnvelope titleAt = title->bounds();
    nudgeTitle();
    // Frame navigation and draft mode are no page edits.
    const WKSEnvelope was = f->mapExtent();
    const double w = was.maxx - was.minx, h = was.maxy - was.miny;
    // Cuts a quarter off each side, leaving the middle half: an extent from 0 to 100 becomes 25 to
    // 75.
    const WKSEnvelope zoomed{was.minx + w / 4, was.miny + h / 4, was.maxx - w / 4, was.maxy - h / 4};
    ASSERT_TRUE(layout->NavigateFrame(zoomed, 0));
    // Read back from the frame instead of using zoomed, so the checks below hold for whatever
    // extent the navigation settled on.
    const WKSEnvelope shown = f->mapExtent();
    ASSERT_FALSE(sameBox(shown, was));
    const bool draft = f->draftMode();
    ASSERT_TRUE(run(ID_LAYOUT_TOGGLE_DRAFT_MODE));
    ASSERT_NE(f->draftMode(), draft);

    // Ends on an undo, so the title is back at titleAt for the last check, while extent and draft
    // mode are checked after every step in both directions.
    for (int id : {ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_UNDO}) {
        ASSERT_TRUE(run(id)) << id;
        EXPECT_TRUE(sameBox(f->mapExtent(), shown)) << id << ": the frame shows what it was navigated to";
        EXPECT_NE(f->draftMode(), draft) << id;
    }
    EXPECT_TRUE(sameBox(title->bounds(), titleAt)) << "the nudge itself is taken back";
}

TEST_F(PageUndo, TheRecordKeepsTheLatestStepsAndSharesWhatDidNotChange)
{
    auto picture = kv::com::make<kv::engine::PictureElement>();
    picture->setPicture(pngBytes(200));
    picture->setGeometry(kv::engine::makeEnvelope(20, 20, 60, 60).get());
    auto layer = layout->graphicsLayer();
    layer->add(picture.get());

    // A snapshot after an edit shares the untouched picture's stored text.
    const kv::layout::PageSnapshot before = kv::layout::CapturePage(layer.get());
    title->applyTransform(QTransform::fromTranslate(1, 0));
    // The earlier snapshot is passed in so that unchanged elements can reuse its settings. The
    // check compares pointers, not text: equal text stored twice would fail it.
    const kv::layout::PageSnapshot after = kv::layout::CapturePage(layer.get(), &before);
    // One pair of indexes serves both snapshots, because their elements follow the layer's order
    // and nothing was added or removed in between.
    const size_t p = static_cast<size_t>(layer->indexOf(picture.get())), t = static_cast<size_t>(layer->indexOf(title.get()));
    ASSERT_TRUE(before.elements[p].settings);
    EXPECT_EQ(before.elements[p].settings.get(), after.elements[p].settings.get()) << "held once";
    EXPECT_NE(*before.elements[t].settings, *after.elements[t].settings) << "the moved title has its own";
    title->applyTransform(QTransform::fromTranslate(-1, 0));

    // Past the bound the oldest steps go; the latest still undo one by one.
    const int extra = 5;
    // Five more nudges than the record holds. Undoing everything takes back kMaxSteps of them, so
    // the title ends five pixels right of where it began.
    for (int i = 0; i < kv::layout::PageUndoRecord::kMaxSteps + extra; ++i) nudgeTitle();
    const kv::layout::PageUndoRecord& record = layout->undoRecord();
    EXPECT_EQ(record.stepCount(), kv::layout::PageUndoRecord::kMaxSteps);
    // The title's place after the last nudge, and the page distance of one nudge. The loop below
    // undoes until the command is disabled; its ASSERT ends the test if an undo fails, which could
    // otherwise repeat without end.
    const double x = title->bounds().minx, pixel = layout->DeviceToPageDistance(1);
    while (enabled(ID_EDIT_UNDO)) ASSERT_TRUE(run(ID_EDIT_UNDO));
    EXPECT_NEAR(title->bounds().minx, x - kv::layout::PageUndoRecord::kMaxSteps * pixel, 1e-6)
        << "the first nudges stay; the latest are taken back";
}

TEST_F(PageUndo, UndoAndRedoTakeTheBorderAndBackgroundAwayAndBack)
{
    kv::framework::ScopedResponders responders;
    // Switches an element's symbol through the properties dialog. The responder has to be in place
    // before the command runs, as it is what ticks the box and answers the dialog.
    auto setFramed = [&](IMapElement* element, bool on) {
        selection()->clearSelection();
        selection()->select(element);
        // Captures on by value: the responder is still installed when setFramed returns, and a
        // reference to its parameter would then dangle.
        UiSeam::setDialogResponder([on](QDialog& d) {
            QCheckBox* framed = d.findChild<QCheckBox*>(QStringLiteral("framed"));
            EXPECT_TRUE(framed);
            if (framed) framed->setChecked(on);
            return kv::framework::IDOK;
        });
        // Inside the lambda a failed ASSERT leaves the lambda, not the test; the symbol checks
        // after each call then show that nothing changed.
        ASSERT_TRUE(run(ID_ARRANGE_PROPERTIES));
    };
    struct Case {
        const char* what;
        IMapElement* element;
    };
    for (const Case& c : {Case{"map frame border", frame.get()}, Case{"legend background", legend.get()}}) {
        // An element that starts without a symbol gets one first, so that switching off is a real
        // change with something for undo to restore.
        if (!c.element->symbol()) setFramed(c.element, true);
        ASSERT_TRUE(c.element->symbol()) << c.what;
        setFramed(c.element, false);
        EXPECT_FALSE(c.element->symbol()) << c.what << ": switched off";
        ASSERT_TRUE(run(ID_EDIT_UNDO));
        EXPECT_TRUE(c.element->symbol()) << c.what << ": undo puts it back";
        ASSERT_TRUE(run(ID_EDIT_REDO));
        EXPECT_FALSE(c.element->symbol()) << c.what << ": redo takes it away";
        // The redo above left the element without a symbol, so this step goes from none to one and
        // its undo must end at none, the reverse of the first round.
        setFramed(c.element, true);
        EXPECT_TRUE(c.element->symbol()) << c.what << ": switched on";
        ASSERT_TRUE(run(ID_EDIT_UNDO));
        EXPECT_FALSE(c.element->symbol()) << c.what << ": undo of switching on takes it away";
    }
}

TEST_F(PageUndo, ABorderlessMapFrameStaysBorderlessWhenReopened)
{
    // Set directly on the element, not through the dialog, so the test rests on saving and loading
    // alone.
    frame->setSymbol(nullptr);
    const QString path = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/borderless.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    ASSERT_TRUE(program.doc->OnOpenDocument(path));
    paintPage();
    // The frames are collected again because the fixture's pointer still refers to the element
    // from before reopening, which would say nothing about what was read from the file.
    const auto frames = layout->CollectMapFrameElements();
    // Fatal on purpose: front() below needs a list that is not empty.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FALSE(frames.front()->symbol()) << "no border after reopening";
}
