#include "automation/python/PythonBridge.h"

#include <pybind11/embed.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include "app/CKestrava3App.h"
#include "automation/AutomationObjects.h"
#include "automation/python/DispatchWrapper.h"
#include "automation/python/MapViewFace.h"

namespace py = pybind11;

using kv::com::ComPtr;
using kv::com::Variant;
using kv::automation::python::DispatchHandle;
using kv::automation::python::PythonBridge;

namespace {

// Runs the text as the user wrote it. pybind11's exec puts a coding line before
// the text, which moved every line a traceback or a syntax error names down by one.
void execAsWritten(const std::string& code, const py::object& globals)
{
    const py::module_ builtins = py::module_::import("builtins");
    const py::object compiled = builtins.attr("compile")(py::str(code), "<string>", "exec");
    builtins.attr("exec")(compiled, globals);
}

// The application object kvpyd was handed (kvpy.app answers it).
ComPtr<IDispatch>& handedApplication()
{
    static ComPtr<IDispatch> application;
    return application;
}

// Python parts of kvpy: the environment switches and script results.
constexpr const char* kKvpySource = R"(
class _Environment(object):
    """Switches of the scripting environment.
    addOutputsToMap -- when True, the outputs of a script's Result join the map."""
    def __init__(self):
        self.addOutputsToMap = False

env = _Environment()

class Result(object):
    """What a script made: data sets the console may add to the map."""
    def __init__(self, *outputs):
        """Result(path, ...): the paths of the data sets made."""
        self._outputs = [str(o) for o in outputs]
    @property
    def outputCount(self):
        """The number of outputs."""
        return len(self._outputs)
    def getOutput(self, index):
        """The path of output index (from 0)."""
        return self._outputs[index]
    def __repr__(self):
        return "<Result %s>" % ", ".join(repr(o) for o in self._outputs)
)";

// The capture objects and the program's first names in the main module.
constexpr const char* kBootstrapSource = R"(
import sys
sys.argv = ["Main"]
class StdoutCatcher:
    def __init__(self):
        self.data = ''
    def write(self, stuff):
        self.data = self.data + stuff
        return len(stuff)
    def flush(self):
        pass
)";

// Called by the interpreter between its steps (queued from the ticker
// thread of a run): the program's events, and the interrupt asked for meanwhile.
// The events are served here, inside the interpreter, because a script runs
// on the interface thread (the program's objects it calls serve that thread
// only) and may run for as long as its author likes: the window must paint
// and the console's Interrupt must be heard meanwhile. A second run started
// from inside (the console, an automation call) is refused while running_.
int pythonRunStep(void*)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (PythonBridge::instance().takeInterrupt()) {
        PyErr_SetNone(PyExc_KeyboardInterrupt);
        return -1;
    }
    return 0;
}

// While a run goes on, asks the interpreter every 50 ms to take a step of ours.
class RunTicker {
public:
    RunTicker()
        : thread_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; })) {
                  Py_AddPendingCall(&pythonRunStep, nullptr);
                  // Asking for the lock makes the interface thread look at
                  // its pending calls at its next step (a call queued from
                  // another thread alone is not noticed).
                  lock.unlock();
                  const PyGILState_STATE state = PyGILState_Ensure();
                  PyGILState_Release(state);
                  lock.lock();
              }
          })
    {
    }
    ~RunTicker()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

// The Python home holding this interpreter's library: the folder given or
// its parent (a library folder given for its prefix); empty for none.
QString usableHome(const QString& home)
{
    if (home.isEmpty()) return {};
    const QString lib = QStringLiteral("lib/python%1.%2/os.py").arg(PY_MAJOR_VERSION).arg(PY_MINOR_VERSION);
    for (QDir dir : {QDir(home), QDir(home + QStringLiteral("/.."))})
        if (dir.exists(lib)) return QDir::cleanPath(dir.absolutePath());
    return {};
}

QString textOf(const py::handle& value) { return QString::fromStdString(py::str(value).cast<std::string>()); }

QStringList textsOf(const py::handle& list)
{
    QStringList out;
    for (const py::handle& item : list) out << textOf(item);
    return out;
}

}  // namespace

PYBIND11_EMBEDDED_MODULE(kvpyd, m)
{
    m.doc() = "The program's side of the scripting modules.";
    // "Kestrava3::IDualApplication" with the object hands it over; the same
    // name followed by " Release" lets it go.
    m.def(
        "CreateObject",
        [](const std::string& name, const py::object& object) {
            if (name == "Kestrava3::IDualApplication Release") {
                handedApplication() = {};
                return;
            }
            if (name != "Kestrava3::IDualApplication") throw py::value_error("unknown object name: " + name);
            const DispatchHandle* handle = kv::automation::python::handleOf(object);
            if (!handle) throw py::type_error("the application object is expected");
            handedApplication() = handle->object();
        },
        py::arg("name"), py::arg("object") = py::none());
    m.def("sharedValue", [](const std::string& name) {
        return kv::automation::python::toPython(PythonBridge::instance().sharedValue(name));
    });
    m.def("setSharedValue", [](const std::string& name, const py::object& value) {
        PythonBridge::instance().setSharedValue(name, kv::automation::python::fromPython(value));
    });
}

PYBIND11_EMBEDDED_MODULE(kvpy, m)
{
    m.doc() = "The running program, for scripts and the Python console.\n\n"
              "app -- the application object: its Document, MapView (MapScale, MapFrame(i), Refresh(0)), "
              "StatusBar, Layout and the other objects of the program; help(kvpy.app) lists its members.\n"
              "view -- the map view shown: Layers, Extent, Zoom(factor), AddData(path), Refresh(), "
              "Select(layer, where) (help(kvpy.view)).\n"
              "env -- switches of the scripting environment (env.addOutputsToMap).\n"
              "Result -- what a script made: data sets the console may add to the map.\n"
              "AutomationError -- raised when the program refuses a call; its text says why.\n\n"
              "Every program object is of a class named for its kind; help() of one lists its members, "
              "one line each, and dir() their names. Names compare without regard to case.\n\n"
              "Example: select the features of a layer by a query and zoom to the map:\n"
              "    n = kvpy.view.Select('us_states', \"STATE_NAME = 'Texas'\")\n"
              "    print(n, 'selected')";
    kv::automation::python::defineDispatchType(m);
    py::exec(kKvpySource, m.attr("__dict__"));
    m.def("__getattr__", [](const std::string& name) -> py::object {
        if (name == "app") {
            if (!handedApplication()) return py::none();
            return kv::automation::python::wrap(DispatchHandle(handedApplication()));
        }
        if (name == "view")
            return kv::automation::python::wrap(DispatchHandle(kv::com::make<kv::automation::python::MapViewFace>()));
        throw py::attribute_error("module 'kvpy' has no attribute '" + name + "'");
    });
    m.def("__dir__", [m]() {
        py::list names = m.attr("__dict__").attr("keys")();
        names.append("app");
        names.append("view");
        return names;
    });
}

namespace kv::automation::python {

PythonBridge& PythonBridge::instance()
{
    static PythonBridge bridge;
    return bridge;
}

bool PythonBridge::start(const QString& pythonHome, QString* reason)
{
    if (started_) return true;
    shared_[kBusyFlagName] = Variant(short(-1));
    if (!Py_IsInitialized()) {
        PyConfig config;
        PyConfig_InitIsolatedConfig(&config);
        // The program keeps its own signal handling (Ctrl+C in the console is
        // an interrupt request of the run).
        config.install_signal_handlers = 0;
        const QString home = usableHome(pythonHome);
        if (!home.isEmpty()) PyConfig_SetString(&config, &config.home, home.toStdWString().c_str());
        try {
            py::initialize_interpreter(&config, 0, nullptr, false);
        } catch (const std::exception& e) {
            if (reason) *reason = QStringLiteral("Python could not start: %1").arg(QString::fromUtf8(e.what()));
            return false;
        }
    }
    try {
        py::module_ main = py::module_::import("__main__");
        py::exec(kBootstrapSource, main.attr("__dict__"));
        // The program folder joins the module search path as a value.
        if (CKestrava3App* app = CKestrava3App::theApp())
            py::module_::import("sys").attr("path").attr("append")(py::str(app->GetAppFolder().toStdString()));
        py::module_::import("kvpy");
        py::module_::import("kvpyd");
    } catch (const std::exception& e) {
        if (reason) *reason = QStringLiteral("Python could not start: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    started_ = true;
    return true;
}

CapturedRun PythonBridge::run(const QString& code, const std::map<std::string, QString>& values)
{
    CapturedRun result;
    if (!started_ || running_) {
        result.refused = true;
        result.errors = started_ ? QStringLiteral("Another Python run is going on.\n")
                                 : QStringLiteral("Python is not running.\n");
        return result;
    }
    running_ = true;
    interrupt_ = false;
    py::module_ main = py::module_::import("__main__");
    py::object globals = main.attr("__dict__");
    py::module_ sys = py::module_::import("sys");
    py::object out = main.attr("StdoutCatcher")();
    py::object err = main.attr("StdoutCatcher")();
    main.attr("catcherOut") = out;
    main.attr("catcherErr") = err;
    sys.attr("stdout") = out;
    sys.attr("stderr") = err;
    for (const auto& [name, value] : values) globals[py::str(name)] = py::str(value.toStdString());
    std::optional<RunTicker> ticker(std::in_place);
    try {
        execAsWritten(code.toStdString(), globals);
    } catch (py::error_already_set& e) {
        if (e.matches(PyExc_SystemExit)) {
            // The interpreter would end the program from here.
            err.attr("write")("SystemExit: the console does not end the program.\n");
        } else {
            e.restore();
            PyErr_Print();
        }
    } catch (const std::exception& e) {
        err.attr("write")(std::string(e.what()) + "\n");
    }
    {
        // The ticker may wait for the lock: let it have it while it ends.
        py::gil_scoped_release unlocked;
        ticker.reset();
    }
    for (const auto& [name, value] : values)
        if (globals.contains(py::str(name))) PyDict_DelItemString(globals.ptr(), name.c_str());
    running_ = false;
    interrupt_ = false;
    result.output = textOf(out.attr("data"));
    result.errors = textOf(err.attr("data"));
    return result;
}

QString PythonBridge::runCaptured(const QString& code, bool* failed)
{
    const CapturedRun r = run(code);
    *failed = true;
    if (!r.errors.isEmpty()) return r.errors;
    if (!r.output.isEmpty()) {
        *failed = false;
        return r.output;
    }
    return QStringLiteral("Unknown error.");
}

Variant PythonBridge::sharedValue(const std::string& name) const
{
    auto it = shared_.find(name);
    return it == shared_.end() ? Variant() : it->second;
}

void PythonBridge::setSharedValue(const std::string& name, Variant value) { shared_[name] = std::move(value); }

void PythonBridge::handOverApplication()
{
    if (!started_) return;
    ComPtr<IDispatch> application(AutomationObjects::program().application());
    if (!application) return;
    try {
        py::module_::import("kvpyd").attr("CreateObject")("Kestrava3::IDualApplication", DispatchHandle(application));
    } catch (const std::exception&) {
        // Without the module the application stays unpassed, as the console goes on.
    }
}

void PythonBridge::releaseApplication()
{
    if (started_) {
        try {
            py::module_::import("kvpyd").attr("CreateObject")("Kestrava3::IDualApplication Release");
        } catch (const std::exception&) {
        }
    }
    shared_[kBusyFlagName] = Variant(short(-1));
}

QStringList PythonBridge::namesOf(const QString& expression)
{
    static const QRegularExpression dotted(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)*$"));
    if (!started_ || running_ || !dotted.match(expression).hasMatch()) return {};
    // Walked name by name: nothing typed is run as code.
    const QStringList parts = expression.split(QLatin1Char('.'));
    try {
        py::dict globals = py::module_::import("__main__").attr("__dict__");
        py::object builtins = py::module_::import("builtins");
        const std::string first = parts.front().toStdString();
        py::object value;
        if (globals.contains(first)) value = globals[py::str(first)];
        else if (py::hasattr(builtins, first.c_str())) value = builtins.attr(first.c_str());
        else return {};
        for (qsizetype i = 1; i < parts.size(); ++i) value = value.attr(parts[i].toStdString().c_str());
        return textsOf(builtins.attr("dir")(value));
    } catch (const std::exception&) {
        PyErr_Clear();
        return {};
    }
}

QStringList PythonBridge::keywords()
{
    if (!started_) return {};
    return textsOf(py::module_::import("keyword").attr("kwlist"));
}

QStringList PythonBridge::builtins()
{
    if (!started_) return {};
    return textsOf(py::module_::import("builtins").attr("__dir__")());
}

bool PythonBridge::addOutputsToMap()
{
    if (!started_) return false;
    try {
        return py::bool_(py::module_::import("kvpy").attr("env").attr("addOutputsToMap"));
    } catch (const std::exception&) {
        PyErr_Clear();
        return false;
    }
}

QStringList PythonBridge::resultOutputs(const QString& name)
{
    if (!started_ || name.isEmpty()) return {};
    try {
        py::dict globals = py::module_::import("__main__").attr("__dict__");
        const std::string key = name.toStdString();
        if (!globals.contains(key)) return {};
        py::object value = globals[py::str(key)];
        if (!py::isinstance(value, py::module_::import("kvpy").attr("Result"))) return {};
        QStringList outputs;
        const int count = value.attr("outputCount").cast<int>();
        for (int i = 0; i < count; ++i) outputs << textOf(value.attr("getOutput")(i)).trimmed();
        return outputs;
    } catch (const std::exception&) {
        PyErr_Clear();
        return {};
    }
}

bool PythonBridge::compiles(const QString& code)
{
    if (!started_) return false;
    try {
        py::module_::import("builtins").attr("compile")(py::str(code.toStdString()), "<string>", "exec");
        return true;
    } catch (const std::exception&) {
        PyErr_Clear();
        return false;
    }
}

void PythonBridge::deleteName(const QString& name)
{
    if (!started_) return;
    py::dict globals = py::module_::import("__main__").attr("__dict__");
    if (globals.contains(name.toStdString())) PyDict_DelItemString(globals.ptr(), name.toStdString().c_str());
}

}  // namespace kv::automation::python
