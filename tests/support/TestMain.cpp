// The main of every test program. The QApplication is made inside a test
// environment, never before RUN_ALL_TESTS, so that listing the tests needs no
// display. Settings and user files go to a fresh folder.
// Like the program, the tests run in the locale of the environment (LC_ALL,
// LANG): the test script runs them a second time under Turkish, whose decimal
// sign is a comma and whose 'I' lowers to a dotless i. Unlike the program, they
// keep its character type (platform/framework/CharacterLocale.h): the case
// folding of the program's own code is then checked by every test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        home_ = std::make_unique<QTemporaryDir>();
        qputenv("KESTRAVA_HOME", home_->path().toUtf8());
        // A splash window would take the first key or click of a test.
        qputenv("KESTRAVA_NO_SPLASH", "1");
        static int argc = 1;
        static char name[] = "kestrava-tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override
    {
        app_.reset();
        home_.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<QApplication> app_;
};

// KV_TEST_RESULTS=<folder>: the results go to <folder>/<program>-<part>.xml, one
// file per part of the program that ctest runs (KV_TEST_PART: a shard's number or
// the name of a test run alone; scripts/test-report.py reads them).
void writeResultsWhereAsked(const char* program)
{
    const char* folder = std::getenv("KV_TEST_RESULTS");
    if (!folder || !*folder) return;
    const char* part = std::getenv("KV_TEST_PART");
    std::string name = program;
    name = name.substr(name.find_last_of('/') + 1);
    GTEST_FLAG_SET(output, std::string("xml:") + folder + "/" + name + "-" + (part && *part ? part : "all") + ".xml");
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_TEST_LEAK_CHECKS 1
#include <sanitizer/lsan_interface.h>
#endif
#endif

// ctest runs many tests in one process, and LeakSanitizer looks at the end of
// it. KV_LEAK_EACH_TEST=1 (scripts/run-tests.sh sets it when it runs a failed
// shard again) looks after every test instead, so a leak names its test.
class LeakAfterEachTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
#ifdef KV_TEST_LEAK_CHECKS
        if (__lsan_do_recoverable_leak_check()) {
            std::fprintf(stderr, "leak after %s.%s\n", info.test_suite_name(), info.name());
            leaked = true;
        }
#else
        (void)info;
#endif
    }
    static inline bool leaked = false;
};

// A test that ends the process with status 0 half way would drop the rest of
// its shard without a word; such an end fails instead.
bool testsDone = false;
void failUnlessTestsDone()
{
    if (testsDone) return;
    std::fprintf(stderr, "the test program ended before its tests were done\n");
    std::_Exit(1);
}

int main(int argc, char** argv)
{
    std::atexit(failUnlessTestsDone);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setlocale(LC_ALL, "");
    writeResultsWhereAsked(argv[0]);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);
    const char* leakEach = std::getenv("KV_LEAK_EACH_TEST");
    if (leakEach && *leakEach && *leakEach != '0')
        ::testing::UnitTest::GetInstance()->listeners().Append(new LeakAfterEachTest);
    const int status = RUN_ALL_TESTS();
    testsDone = true;
    return status != 0 || LeakAfterEachTest::leaked ? 1 : 0;
}
