// The main of every test program. The QApplication is made inside a test
// environment, never before RUN_ALL_TESTS: test discovery runs the binary at
// build time without a display. Settings and user files go to a fresh folder.
// Like the program, the tests run in the locale of the environment (LC_ALL,
// LANG): the test script runs them a second time under a decimal-comma locale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <clocale>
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

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setlocale(LC_ALL, "");
    writeResultsWhereAsked(argv[0]);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);
    return RUN_ALL_TESTS();
}
