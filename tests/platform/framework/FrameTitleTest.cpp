/*
 * Shows that the frame's title follows its active view's document: naming or saving the document
 * changes it with no further call on the frame.
 */
#include <gtest/gtest.h>

#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/View.h"

using namespace kv::framework;

// The caption follows the document: its file name first, then the program.
TEST(FrameTitle, NamesTheDocumentAndFollowsSaveAs)
{
    FrameWnd frame;
    frame.SetTitle("Kestrava");
    Document doc;
    View view;
    view.SetDocument(&doc);
    frame.SetActiveView(&view, false);
    // The document has no title yet, so the program name stands alone without a separator.
    EXPECT_EQ(frame.windowTitle(), "Kestrava");

    doc.SetTitle("Untitled");
    EXPECT_EQ(frame.windowTitle(), "Untitled - Kestrava");
    doc.SetPathName("/data/maps/world.kvd");
    EXPECT_EQ(doc.GetTitle(), "world.kvd");
    EXPECT_EQ(frame.windowTitle(), "world.kvd - Kestrava");

    frame.SetActiveView(nullptr, false);
    EXPECT_EQ(frame.windowTitle(), "Kestrava");
}
