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

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);
    return RUN_ALL_TESTS();
}
