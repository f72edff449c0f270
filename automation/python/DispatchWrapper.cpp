/*
 * Carries attribute reads, writes and calls from Python to IDispatch::Invoke and brings the
 * answers back. An access on a _Face goes to its DispatchHandle, which looks for the member in the
 * object's table and hands its id, kind and parameter types to invoke(). There fromPython converts
 * the arguments and toPython the answers; an object among the answers is wrapped in turn, so a
 * script can walk from object to object. wrap() looks up _faces and _face_class in the kvpy
 * module, so defineDispatchType must have run on that module before the first object is wrapped.
 */
#include "automation/python/DispatchWrapper.h"

#include <pybind11/eval.h>
#include <pybind11/stl.h>

#include "automation/AutomationInterfaces.h"
#include "automation/ByRefSlot.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"
#include "platform/com/SafeArray.h"

namespace py = pybind11;

namespace kv::automation::python {

using kv::com::ComPtr;
using kv::com::Variant;
using Member = kv::com::DispatchTableBase::RawMember;

namespace {

bool sameMemberName(const std::string& a, const std::string& b) { return kv::com::asciiEqualsNoCase(a, b); }

// What makes two objects one (two faces of one map are the same map).
IUnknown* identityOf(const DispatchHandle& handle)
{
    if (auto exportable = kv::com::query<IBusExportable>(handle.object().get()))
        if (IUnknown* identity = exportable->busIdentity()) return identity;
    // COM gives one IUnknown pointer for all interfaces of an object, which makes it fit for
    // comparing. The raw pointer returned holds no reference; it serves __eq__ and __hash__ while
    // the handle keeps the object.
    return kv::com::query<IUnknown>(handle.object().get()).get();
}

}  // namespace

DispatchHandle::DispatchHandle(ComPtr<IDispatch> object) : object_(std::move(object))
{
    // table_ is borrowed from the object and not owned, so it must not be used apart from object_.
    // Without IBusExportable it stays null, and the other methods take that as the sign of an
    // object without a table.
    if (auto exportable = kv::com::query<IBusExportable>(object_.get())) {
        table_ = &exportable->busTable();
        interface_ = exportable->busInterface();
    }
}

py::object DispatchHandle::invoke(DISPID id, uint16_t kind, const std::vector<VARTYPE>& params, const py::args& args) const
{
    // By-reference parameters may be left out: they are answers.
    size_t byRef = 0;
    for (VARTYPE vt : params)
        if (vt & VT_BYREF) ++byRef;
    const size_t given = args.size();
    // With the parameters {VT_I4, VT_BSTR | VT_BYREF} one argument gives 1 + 1 == 2, so the
    // reference is supplied here and returned as an answer. With two arguments both are passed as
    // given and only the result comes back.
    const bool refsOmitted = byRef > 0 && given + byRef == params.size();
    // An empty parameter list lets any number of arguments through; the loop below then treats
    // each as VT_VARIANT. The path for objects without a table depends on this, as no types are
    // known there.
    if (!params.empty() && given != params.size() && !refsOmitted)
        throw py::type_error("expected " + std::to_string(params.size() - byRef) + " arguments, got " + std::to_string(given));
    // Sized once and not grown afterwards, because the by-reference variants refer to these slots
    // until the answers have been read.
    std::vector<kv::automation::ByRefSlot> slots(params.size());
    std::vector<Variant> natural;
    size_t next = 0;
    for (size_t i = 0; i < std::max(params.size(), given); ++i) {
        const VARTYPE vt = i < params.size() ? params[i] : VT_VARIANT;
        if (refsOmitted && (vt & VT_BYREF)) {
            natural.push_back(slots[i].reference(vt));
            continue;
        }
        natural.push_back(fromPython(args[next++]));
    }
    // DISPPARAMS wants the last argument first: a call f(a, b) puts b into rgvarg[0].
    std::vector<Variant> reversed(natural.rbegin(), natural.rend());
    DISPPARAMS dp;
    dp.rgvarg = reversed.empty() ? nullptr : reversed.data();
    dp.cArgs = uint32_t(reversed.size());
    DISPID named = DISPID_PROPERTYPUT;
    // A property put must name its new value with DISPID_PROPERTYPUT. The one named argument is
    // rgvarg[0], which after the reversal is the last one in natural order.
    if (kind == DISPATCH_PROPERTYPUT) {
        dp.rgdispidNamedArgs = &named;
        dp.cNamedArgs = 1;
    }
    Variant result;
    EXCEPINFO info;
    uint32_t argErr = 0;
    const HRESULT hr = object_->Invoke(id, IID_NULL, 0, kind, &dp, &result, &info, &argErr);
    if (FAILED(hr)) {
        // A refused argument comes with its words too (which one, what it takes).
        std::string text = hr == DISP_E_EXCEPTION || !info.bstrDescription.empty() ? info.bstrDescription
                                                                                     : kv::com::describeResult(hr);
        // An exception that brings no description is worded from its scode, since DISP_E_EXCEPTION
        // itself tells nothing about the cause.
        if (text.empty()) text = kv::com::describeResult(hr == DISP_E_EXCEPTION ? info.scode : hr);
        throw AutomationFailure(text);
    }
    if (!refsOmitted) return toPython(result);
    py::list answers;
    // An empty result is left out, so a member that only answers through references does not put
    // None in front of them.
    if (!result.isEmpty()) answers.append(toPython(result));
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i] & VT_BYREF) answers.append(toPython(natural[i].dereferenced()));
    // A single answer comes back bare, several as a tuple: a result and one reference give
    // (result, answer), while an empty result and one reference give just the answer. There is at
    // least one, as refsOmitted requires a reference.
    return answers.size() == 1 ? py::object(answers[0]) : py::object(py::tuple(answers));
}

py::object DispatchHandle::getAttribute(const std::string& name) const
{
    if (!table_) {
        // An object without a table: the name through GetIDsOfNames, read or called.
        DISPID id = DISPID_UNKNOWN;
        if (FAILED(object_->GetIDsOfNames(IID_NULL, &name, 1, 0, &id))) throw py::attribute_error(name);
        return invoke(id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, py::args());
    }
    const Member* callable = nullptr;
    for (const Member& m : table_->members()) {
        if (!sameMemberName(m.name, name)) continue;
        // A getter without arguments wins wherever it stands in the table. The loop therefore only
        // remembers the first callable row and keeps looking for such a getter under the same
        // name.
        if (m.kind == DISPATCH_PROPERTYGET && m.params.empty()) return invoke(m.id, m.kind, m.params, py::args());
        if (m.kind == DISPATCH_METHOD || m.kind == DISPATCH_PROPERTYGET) callable = callable ? callable : &m;
    }
    // It has to be an AttributeError: hasattr() and getattr() with a default take that as
    // "absent", while any other exception would pass through them.
    if (!callable) throw py::attribute_error("'" + describe() + "' has no member '" + name + "'");
    // Python may keep the function longer than this handle, so everything it needs is captured by
    // value; the copy of the handle keeps the object referenced.
    const DispatchHandle self = *this;
    const DISPID id = callable->id;
    const uint16_t kind = callable->kind;
    const std::vector<VARTYPE> params = callable->params;
    return py::cpp_function([self, id, kind, params](py::args args) { return self.invoke(id, kind, params, args); },
                            py::name(callable->name.c_str()));
}

void DispatchHandle::setDispatchAttribute(const std::string& name, const py::object& value) const
{
    if (table_) {
        for (const Member& m : table_->members()) {
            if (m.kind != DISPATCH_PROPERTYPUT || !sameMemberName(m.name, name)) continue;
            // The value is the only argument, so invoke() raises TypeError for a put that declares
            // an index besides it.
            py::args args = py::make_tuple(value);
            invoke(m.id, m.kind, m.params, args);
            return;
        }
    }
    // Objects without a table end here too: they can be read by name but not written.
    throw py::attribute_error("'" + describe() + "' has no writable member '" + name + "'");
}

py::list DispatchHandle::memberNames() const
{
    py::list names;
    std::vector<std::string> seen;
    if (!table_) return names;
    for (const Member& m : table_->members()) {
        // A property that can be read and written has two rows under one name, and dir() should
        // show it once.
        if (std::find(seen.begin(), seen.end(), m.name) != seen.end()) continue;
        seen.push_back(m.name);
        names.append(py::str(m.name));
    }
    return names;
}

// The text is more than a label: wrap() uses it as the class name and as the key of _faces, so
// objects with the same description share one class.
std::string DispatchHandle::describe() const
{
    if (interface_.isEmpty()) return "automation object";
    const QString prefix = QString::fromLatin1(kBusInterfacePrefix);
    return (interface_.startsWith(prefix) ? interface_.mid(prefix.size()) : interface_).toStdString();
}

namespace {

// A value type as Python calls it, for the one-line descriptions of members.
std::string typeWord(VARTYPE vt)
{
    // Only the reference flag is removed. An array type keeps its VT_ARRAY bit, matches no case
    // and becomes "value".
    switch (vt & ~VT_BYREF) {
    case VT_EMPTY: return "None";
    case VT_BOOL: return "bool";
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UINT:
    case VT_UI8: return "int";
    case VT_R4:
    case VT_R8: return "float";
    case VT_BSTR: return "str";
    case VT_DISPATCH:
    case VT_UNKNOWN: return "object";
    default: return "value";
    }
}

// The members of a table by name, each with its one line of help: a
// property read (and written) as an attribute, or a call with its arguments.
py::list memberHelp(const kv::com::DispatchTableBase& table)
{
    struct Entry {
        std::string name;
        bool readable = false, writable = false, callable = false;
        VARTYPE type = VT_VARIANT;
        std::string call;
    };
    std::vector<Entry> entries;
    for (const Member& m : table.members()) {
        // The rows of one name are merged into one entry, which stays in the place where the name
        // first appeared.
        auto at = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == m.name; });
        if (at == entries.end()) at = entries.insert(entries.end(), Entry{m.name, false, false, false, VT_VARIANT, {}});
        if (m.kind == DISPATCH_PROPERTYGET && m.params.empty()) {
            at->readable = true;
            at->type = m.result;
        } else if ((m.kind == DISPATCH_PROPERTYPUT || m.kind == DISPATCH_PROPERTYPUTREF) && m.params.size() == 1) {
            at->writable = true;
            // The getter's type has precedence in either order: a put that comes later leaves it
            // alone, and a getter that comes later overwrites the type of the put.
            if (!at->readable) at->type = m.params[0];
        } else if (m.kind == DISPATCH_METHOD || m.kind == DISPATCH_PROPERTYGET) {
            at->callable = true;
            std::string args;
            for (VARTYPE vt : m.params) {
                if (vt & VT_BYREF) continue;  // answers come back in the result
                args += (args.empty() ? "" : ", ") + typeWord(vt);
            }
            // A method Find with {VT_BSTR, VT_I4 | VT_BYREF} and a VT_BOOL result reads "Find(str)
            // -> bool".
            at->call = m.name + "(" + args + ") -> " + typeWord(m.result);
        }
    }
    py::list out;
    for (const Entry& e : entries) {
        std::string line;
        if (e.callable) line = e.call + ".";
        else if (e.readable || e.writable)
            line = typeWord(e.type) + (e.readable && e.writable ? ", read and written." : e.readable ? ", read only." : ", written only.");
        const char* kind = e.callable ? "method" : e.writable && !e.readable ? "writeonly" : "property";
        out.append(py::make_tuple(e.name, kind, line));
    }
    return out;
}

// The Python side of program objects: one class for each kind of object,
// named for it, whose members carry their line of help, so that help() and
// dir() tell what an object offers; the calls go to the object's table.
constexpr const char* kFaceSource = R"(
class _Face(object):
    """A program object: its members read and write as attributes or are called.
    Names compare without regard to case."""
    __slots__ = ('_handle',)
    def __init__(self, handle):
        object.__setattr__(self, '_handle', handle)
    def __getattr__(self, name):
        return getattr(object.__getattribute__(self, '_handle'), name)
    def __setattr__(self, name, value):
        setattr(self._handle, name, value)
    def __dir__(self):
        return dir(self._handle)
    def __repr__(self):
        return repr(self._handle)
    def __eq__(self, other):
        return self._handle == (other._handle if isinstance(other, _Face) else other)
    def __ne__(self, other):
        return not self == other
    def __hash__(self):
        return hash(self._handle)

_faces = {}

def _member(name, kind, line):
    if kind == 'method':
        def call(self, *args):
            return getattr(self._handle, name)(*args)
        call.__name__ = name
        call.__doc__ = line
        return call
    def read(self):
        return getattr(self._handle, name)
    def write(self, value):
        setattr(self._handle, name, value)
    return property(None if kind == 'writeonly' else read, write, None, line)

def _face_class(kind, members):
    made = _faces.get(kind)
    if made is None:
        names = {'__slots__': (), '__doc__': 'The program\'s %s object.' % kind, '__module__': 'kvpy'}
        for name, what, line in members:
            names[name] = _member(name, what, line)
        made = _faces[kind] = type(kind, (_Face,), names)
    return made
)";

}  // namespace

py::object wrap(const DispatchHandle& handle)
{
    py::module_ kvpy = py::module_::import("kvpy");
    const py::object object = py::cast(handle);
    const auto* table = handle.table();
    if (!table) return object;
    const std::string kind = handle.describe();
    py::dict made = kvpy.attr("_faces");
    // The class is built once for each kind, and checking here saves building the help again. Its
    // members come from the first object's table; a name the class lacks still reaches the handle
    // through _Face.__getattr__.
    const py::object type = made.contains(kind) ? py::object(made[py::str(kind)])
                                                : kvpy.attr("_face_class")(kind, memberHelp(*table));
    return type(object);
}

const DispatchHandle* handleOf(const py::handle& value)
{
    // The bare handle is tested first, because asking it for "_handle" would start a member lookup
    // on the program object. The pointer returned owns nothing and is good only while the Python
    // value lives.
    if (py::isinstance<DispatchHandle>(value)) return &value.cast<const DispatchHandle&>();
    if (py::hasattr(value, "_handle")) {
        const py::object inner = value.attr("_handle");
        if (py::isinstance<DispatchHandle>(inner)) return &inner.cast<const DispatchHandle&>();
    }
    return nullptr;
}

py::object toPython(const Variant& value)
{
    const Variant v = value.dereferenced();
    switch (v.vt()) {
    case VT_EMPTY:
    case VT_NULL: return py::none();
    case VT_BOOL: return py::bool_(v.toBool());
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_I8: return py::int_(v.toInt64());
    // Unsigned types are read separately so that a VT_UI8 above the signed range does not turn
    // negative.
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UINT:
    case VT_UI8: return py::int_(v.toUInt64());
    case VT_R4:
    case VT_R8: return py::float_(v.toDouble());
    case VT_BSTR: return py::str(v.stringValue());
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        ComPtr<IDispatch> object = v.dispatchValue();
        if (!object) return py::none();
        return wrap(DispatchHandle(object));
    }
    default: break;
    }
    // Arrays arrive here because their VT_ARRAY bit keeps them from matching a case above. Byte
    // arrays become bytes; others become lists, converted element by element, so nested arrays and
    // objects work as well.
    if (v.isArray()) {
        const kv::com::SafeArray& array = v.array();
        if (array.elementType() == VT_UI1) {
            const auto bytes = array.bytes();
            return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        py::list out;
        for (const Variant& e : array.variants()) out.append(toPython(e));
        return out;
    }
    // What has no case of its own, such as VT_DATE or VT_CY, reaches Python as text.
    return py::str(v.toString());
}

Variant fromPython(const py::handle& value)
{
    if (value.is_none()) return Variant();
    // Must come before the int test: Python's bool is a subclass of int, so True would otherwise
    // arrive as the number 1.
    if (py::isinstance<py::bool_>(value)) return Variant(value.cast<bool>());
    if (py::isinstance<py::int_>(value)) {
        const long long n = value.cast<long long>();
        // 2147483647 goes as a 32-bit integer, 2147483648 as a 64-bit one. A number beyond the
        // signed 64-bit range already makes the cast above throw.
        if (n >= INT32_MIN && n <= INT32_MAX) return Variant(int(n));
        return Variant(n);
    }
    if (py::isinstance<py::float_>(value)) return Variant(value.cast<double>());
    if (py::isinstance<py::str>(value)) return Variant(value.cast<std::string>());
    if (const DispatchHandle* handle = handleOf(value)) {
        ComPtr<IDispatch> object = handle->object();
        return Variant(object);
    }
    if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
        std::vector<Variant> items;
        // Goes down into nested sequences, so [1, [2, 3]] becomes an array whose second element is
        // an array. One element that cannot be converted fails the whole call.
        for (const py::handle& e : value) items.push_back(fromPython(e));
        return Variant(kv::com::SafeArray::ofVariants(std::move(items)));
    }
    throw py::type_error(std::string("a value of type ") + std::string(py::str(value.get_type().attr("__name__"))) +
                         " cannot be passed to the program");
}

void defineDispatchType(py::module_& m)
{
    py::register_exception<AutomationFailure>(m, "AutomationError", PyExc_RuntimeError);
    py::class_<DispatchHandle>(m, "Object")
        .def("__getattr__", &DispatchHandle::getAttribute)
        .def("__setattr__", [](const DispatchHandle& self, const std::string& name, const py::object& value) {
            self.setDispatchAttribute(name, value);
        })
        .def("__dir__", &DispatchHandle::memberNames)
        .def("__repr__", [](const DispatchHandle& self) { return "<kvpy " + self.describe() + ">"; })
        .def("__eq__", [](const DispatchHandle& a, const py::object& b) {
            // Accepts both forms, so a bare handle equals a _Face over the same object. Any other
            // value, None included, compares unequal instead of raising.
            const DispatchHandle* other = handleOf(b);
            return other && identityOf(a) == identityOf(*other);
        })
        .def("__hash__", [](const DispatchHandle& self) { return py::int_(reinterpret_cast<uintptr_t>(identityOf(self))); });
    // Run in the module's own namespace, which makes _faces and _face_class the attributes that
    // wrap() reads from kvpy.
    py::exec(kFaceSource, m.attr("__dict__"));
}

}  // namespace kv::automation::python
