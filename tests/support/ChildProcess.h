#pragma once
// A second program for a test: the test program started again as a fresh
// process that runs only the test at hand, told what to do by words the test
// hands it. A kill test kills that program at a chosen moment, as the system
// kills the real one. A fresh process shares nothing with the test's own: a
// fork() of the threaded test process would inherit every lock another of its
// threads held at that moment (PROJ's database, the allocator's), and the
// copy could wait on one of them for good.
//
//   TEST(Suite, Name)
//   {
//       if (const auto words = kv::test::childWords()) { ...work...; ::_exit(0); }
//       ...
//       const int status = kv::test::runChild({folder, "3"});  // as waitpid gives it
//   }
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class QTemporaryDir;

namespace kv::test {

// In a child of the running test: the words its test handed runChild. None
// in the test's own process (or in a child started for another test).
std::optional<std::vector<std::string>> childWords();

// Starts this test program again for the running test with those words, waits
// for it, and gives its status as waitpid does (WIFEXITED, WIFSIGNALED); -1
// when it could not be started. The child's standard output (its test
// report) is dropped; its error output stays, for what went wrong there. Its
// temporary folder (TMPDIR) is a fresh one, removed with what the child left
// in it once the child has ended: what the test hands it goes in its words.
int runChild(const std::vector<std::string>& words);

// A child started as runChild starts it, for a test that acts while it runs
// (kills it at a moment of its own choosing). Its temporary folder goes when
// this does, after the child has ended.
class StartedChild {
public:
    explicit StartedChild(const std::vector<std::string>& words);
    ~StartedChild();
    StartedChild(const StartedChild&) = delete;
    StartedChild& operator=(const StartedChild&) = delete;

    // The child's process number; -1 when it could not be started.
    pid_t pid() const { return pid_; }
    // Waits for the child's end (once), and gives its status as runChild does.
    int wait();

private:
    std::unique_ptr<QTemporaryDir> temp_;
    pid_t pid_ = -1;
    int status_ = -1;
    bool waited_ = false;
};

// The number of a process that was started and has ended.
pid_t endedProcess();

}  // namespace kv::test
