#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kv::test {

namespace {

constexpr const char* kChildVariable = "KV_TEST_CHILD";
// Between the words in the variable: no path or number holds it.
constexpr char kSeparator = '\x1f';

std::string runningTest()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

// Waits for the child, through signals the test process may get.
int waitFor(pid_t child)
{
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    return done == child ? status : -1;
}

int spawn(const char* program, const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
          bool quiet)
{
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int error = ::posix_spawn(&child, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? child : -1;
}

}  // namespace

std::optional<std::vector<std::string>> childWords()
{
    const char* value = std::getenv(kChildVariable);
    if (!value) return std::nullopt;
    std::vector<std::string> words;
    std::string text = value;
    size_t at = 0;
    for (;;) {
        const size_t end = text.find(kSeparator, at);
        words.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    // The first word names the test the child was started for.
    if (words.front() != runningTest()) return std::nullopt;
    words.erase(words.begin());
    return words;
}

StartedChild::StartedChild(const std::vector<std::string>& words)
{
    const std::string test = runningTest();
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (test.empty() || n <= 0) return;
    self[n] = '\0';
    std::string value = test;
    for (const std::string& w : words) value += kSeparator + w;
    // A killed child, or one that ends with _exit, removes none of the
    // temporary folders it made (the test's scratch folders): they go into
    // one of the test's own, which goes once the child has ended.
    temp_ = std::make_unique<QTemporaryDir>();
    if (!temp_->isValid()) return;
    // The child runs its one test whole, whatever shard, filter, repeat or
    // report the test process was started with.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("GTEST_", 0) == 0 || entry.rfind("KV_TEST_RESULTS=", 0) == 0 ||
            entry.rfind("KV_TEST_PART=", 0) == 0 || entry.rfind(std::string(kChildVariable) + "=", 0) == 0 ||
            entry.rfind("TMPDIR=", 0) == 0)
            continue;
        environment.push_back(entry);
    }
    environment.push_back(std::string(kChildVariable) + "=" + value);
    environment.push_back("TMPDIR=" + temp_->path().toStdString());
    pid_ = spawn(self, {self, "--gtest_filter=" + test, "--gtest_brief=1"}, environment, true);
}

StartedChild::~StartedChild()
{
    if (pid_ > 0 && !waited_) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

int StartedChild::wait()
{
    if (pid_ > 0 && !waited_) {
        status_ = waitFor(pid_);
        waited_ = true;
    }
    return status_;
}

int runChild(const std::vector<std::string>& words)
{
    return StartedChild(words).wait();
}

pid_t endedProcess()
{
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    const pid_t child = spawn("/bin/true", {"true"}, environment, false);
    if (child > 0) waitFor(child);
    return child;
}

}  // namespace kv::test
