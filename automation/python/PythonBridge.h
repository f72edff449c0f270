#pragma once
// The one embedded Python 3 interpreter of the program, started on the
// interface thread the first time it is needed and kept for the program's
// life (names one run defines stay visible to later runs). It offers the
// modules kvpy (kvpy.app: the application object; kvpy.view: the map view;
// kvpy.env, kvpy.Result) and kvpyd (the hand-over of the application object
// and the shared values), and runs code with standard output and standard
// error captured.
//
// A run processes the program's events every 50 ms, so that the console
// can ask for an interrupt (Ctrl+C) and the window keeps drawing; while one
// runs, no other run starts (nested requests fail at once).
#include <map>
#include <string>

#include <QString>
#include <QStringList>

#include "platform/com/Variant.h"

namespace kv::automation::python {

struct CapturedRun {
    QString output;
    QString errors;
    bool refused = false;  // another run was going on
};

class PythonBridge {
public:
    static PythonBridge& instance();

    // Starts the interpreter once with the Python home (empty or missing:
    // the interpreter's own); false with the reason when it cannot start.
    bool start(const QString& pythonHome, QString* reason = nullptr);
    bool interpreterStarted() const { return started_; }

    // Runs code in the main module with fresh capture objects. `values` are
    // bound in the main module under their names before the code runs, so
    // program texts reach Python as values, never as source.
    CapturedRun run(const QString& code, const std::map<std::string, QString>& values = {});
    // The quiet run: the error text (failed) when there is one, else the
    // output, else "Unknown error." (failed).
    QString runCaptured(const QString& code, bool* failed);

    bool running() const { return running_; }
    // Asks the run going on to stop with KeyboardInterrupt at its next step.
    void requestInterrupt() { interrupt_ = true; }
    // The interrupt asked for, once (the run's trace step takes it).
    bool takeInterrupt()
    {
        const bool asked = interrupt_;
        interrupt_ = false;
        return asked;
    }

    // The shared values (the busy flag of the scripting module among them).
    kv::com::Variant sharedValue(const std::string& name) const;
    void setSharedValue(const std::string& name, kv::com::Variant value);

    // Hands the application object to kvpyd (kvpy.app answers it) or, with
    // release, lets it go.
    void handOverApplication();
    void releaseApplication();

    // Names and texts for completion: dir() of an expression made of names
    // and dots; empty when it does not evaluate.
    QStringList namesOf(const QString& expression);
    // The keywords and built-in names of the interpreter.
    QStringList keywords();
    QStringList builtins();
    // Whether kvpy.env.addOutputsToMap is true; the outputs of a kvpy.Result
    // bound to a name of the main module (none when it is not one).
    bool addOutputsToMap();
    QStringList resultOutputs(const QString& name);
    void deleteName(const QString& name);
    // Whether the text is Python the interpreter can compile (it is not run).
    bool compiles(const QString& code);

private:
    PythonBridge() = default;

    bool started_ = false;
    bool running_ = false;
    bool interrupt_ = false;
    std::map<std::string, kv::com::Variant> shared_;
};

// The name of the busy flag in the shared values: -1 free, 0 busy.
inline constexpr const char* kBusyFlagName = "wxpython safe state";

}  // namespace kv::automation::python
