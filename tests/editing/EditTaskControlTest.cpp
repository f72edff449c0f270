#include <gtest/gtest.h>

#include "document/CKestrava3Doc.h"
#include "document/EditUndoGroup.h"
#include "document/IFrameEditing.h"
#include "editing/CEditUndoRedo.h"
#include "editing/EditingFrames.h"
#include "platform/com/Dispatch.h"
#include "platform/framework/UiSeam.h"
#include "tests/app/ShownProgram.h"

namespace {

TEST(EditTaskControl, GroupsStepsOnlyWhileTheActiveFrameIsEditing)
{
    kv::framework::ScopedResponders responders;
    kv::test::ShownProgram program;
    ASSERT_TRUE(program.start());
    auto control = program.doc->GetEditTaskControl();
    ASSERT_TRUE(control);
    // The document keeps the one object it made.
    EXPECT_EQ(program.doc->GetEditTaskControl().get(), control.get());
    auto dispatch = control.query<IDispatch>();
    ASSERT_TRUE(dispatch);

    CMapFrameData* frame = kv::editing::ActiveFrame(program.view);
    ASSERT_TRUE(frame);
    // Not editing, no record: nothing opens.
    EXPECT_EQ(control->StartTask(), S_FALSE);
    EXPECT_EQ(control->EndTask(), S_FALSE);
    EXPECT_FALSE(kv::com::callMethod(dispatch.get(), "StartTask").toBool());
    // A record but no session: nothing opens either.
    CEditUndoRedo& record = kv::editing::FrameRecord(*frame);
    EXPECT_EQ(control->StartTask(), S_FALSE);
    EXPECT_FALSE(record.stepOpen());

    frame->IsEditing = true;
    EXPECT_EQ(control->StartTask(), S_OK);
    EXPECT_TRUE(record.stepOpen());
    // What is recorded meanwhile through the services forms one step.
    auto a = kv::com::make<kv::com::ComObject<IUnknown>>();
    auto b = kv::com::make<kv::com::ComObject<IUnknown>>();
    EXPECT_TRUE(frameEditing().addOperation(a.get()));
    EXPECT_TRUE(frameEditing().addOperation(b.get()));
    EXPECT_TRUE(kv::com::callMethod(dispatch.get(), "EndTask").toBool());
    EXPECT_FALSE(record.stepOpen());
    ASSERT_EQ(record.stepCount(), 1);
    EXPECT_EQ(record.steps()[0].count, 2);

    // A group on the services side: an empty one leaves nothing.
    {
        EditUndoGroup group;
        EXPECT_TRUE(group.opened());
        EXPECT_TRUE(record.stepOpen());
    }
    EXPECT_FALSE(record.stepOpen());
    EXPECT_EQ(record.stepCount(), 1);
    frame->IsEditing = false;
}

}  // namespace
