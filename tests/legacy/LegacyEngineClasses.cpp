// The import converts old records into the engine's renderers, symbols,
// elements and geometries, which the program registers when it starts. Tests
// that convert records without starting the program register them the same
// way first, so each of them also passes when it runs alone.
#include <gtest/gtest.h>

#include "document/SampleDocument.h"

namespace {

struct LegacyEngineClasses : ::testing::Environment {
    void SetUp() override { ::RegisterDocumentClasses(); }
};

[[maybe_unused]] ::testing::Environment* const legacyEngineClasses =
    ::testing::AddGlobalTestEnvironment(new LegacyEngineClasses);

}  // namespace
