// An interface that parts below its owner call upward: asked for before its
// owner installed it, or installed by two owners, the program stops and
// names it; a test's own stands in for a while and the owner's comes back.
#include <gtest/gtest.h>

#include "platform/framework/InstalledInterface.h"

namespace {

struct IAnswer {
    virtual ~IAnswer() = default;
    virtual int answer() = 0;
};

struct Answer : IAnswer {
    explicit Answer(int v) : value(v) {}
    int answer() override { return value; }
    int value;
};

using kv::framework::InstalledInterface;
using kv::framework::ScopedInterface;

TEST(InstalledInterfaceDeathTest, AskedBeforeItsOwnerInstalledItStopsNamingIt)
{
    InstalledInterface<IAnswer> slot("the answers (IAnswer)");
    EXPECT_FALSE(slot.installed());
    EXPECT_DEATH(slot.get(), "the answers \\(IAnswer\\) was asked for before its owner installed it");
}

TEST(InstalledInterfaceDeathTest, ASecondOwnerStopsTheProgram)
{
    InstalledInterface<IAnswer> slot("the answers (IAnswer)");
    Answer first(1), second(2);
    slot.install(first);
    slot.install(first);  // the same owner again changes nothing
    EXPECT_EQ(slot.get().answer(), 1);
    EXPECT_DEATH(slot.install(second), "the answers \\(IAnswer\\) has two owners");
}

TEST(InstalledInterface, ATestsOwnStandsInWhileItLivesAndTheOwnersComesBack)
{
    InstalledInterface<IAnswer> slot("the answers (IAnswer)");
    Answer owner(1), standIn(2);
    slot.install(owner);
    {
        const ScopedInterface<IAnswer> scoped(slot, standIn);
        EXPECT_EQ(slot.get().answer(), 2);
    }
    EXPECT_EQ(slot.get().answer(), 1);
    // Without an owner the slot is empty again afterwards.
    slot.uninstall(owner);
    {
        const ScopedInterface<IAnswer> scoped(slot, standIn);
        EXPECT_EQ(slot.get().answer(), 2);
    }
    EXPECT_FALSE(slot.installed());
}

}  // namespace
