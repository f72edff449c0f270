// A value set for a while comes back as it was, also when scopes of one name
// end out of order (a tool run that was cancelled ends after the next run of
// the tool has set its own value).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/values/ValueStore.h"

using kv::values::ScopedStoredValue;
using kv::values::ValueStore;

namespace {

TEST(ScopedStoredValue, TheValueBeforeTheFirstScopeComesBackWhicheverEndsLast)
{
    const std::string name = "ScopedStoredValueTest.Tolerance";
    struct Case {
        const char* what;
        std::vector<int> endOrder;  // indexes of the scopes 0, 1, 2 (set to 1.0, 2.0, 3.0)
        std::vector<double> standingAfterEach;  // the value after each end (-1: none)
    };
    const Case cases[] = {
        {"in order", {2, 1, 0}, {2.0, 1.0, 0.5}},
        {"first ends first", {0, 1, 2}, {3.0, 3.0, 0.5}},
        {"middle ends first", {1, 2, 0}, {3.0, 1.0, 0.5}},
        {"first, then last", {0, 2, 1}, {3.0, 2.0, 0.5}},
    };
    for (const Case& c : cases) {
        for (bool setBefore : {true, false}) {
            if (setBefore) ValueStore::instance().write(name, 0.5);
            else
                ValueStore::instance().eraseValue(name);
            std::vector<std::unique_ptr<ScopedStoredValue>> scopes;
            for (double v : {1.0, 2.0, 3.0}) scopes.push_back(std::make_unique<ScopedStoredValue>(name, v));
            ASSERT_EQ(ValueStore::instance().real(name, -1), 3.0);
            for (size_t i = 0; i < c.endOrder.size(); ++i) {
                scopes[c.endOrder[i]].reset();
                const bool last = i + 1 == c.endOrder.size();
                const double expected = last && !setBefore ? -1 : c.standingAfterEach[i];
                EXPECT_EQ(ValueStore::instance().real(name, -1), expected)
                    << c.what << ", after the end of scope " << c.endOrder[i] << (setBefore ? "" : ", nothing before");
            }
            EXPECT_EQ(ValueStore::instance().read(name).has_value(), setBefore) << c.what;
        }
    }
    ValueStore::instance().eraseValue(name);
}

}  // namespace
