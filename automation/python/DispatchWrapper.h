#pragma once
// Any late-bound automation object as a Python object: its members come from
// the object's dispatch table (read through IBusExportable), so every object
// the program publishes appears in Python without bindings of its own.
// Properties without arguments read and write as attributes; methods and
// properties with arguments are called. Names compare without regard to case,
// as GetIDsOfNames does. Object results are wrapped the same way when they
// arrive; failures raise kvpy.AutomationError with the object's message.
#include <stdexcept>

#include <QString>

#include <pybind11/pybind11.h>

#include "platform/com/DispatchTable.h"

namespace kv::automation::python {

// A failed member call, raised in Python as kvpy.AutomationError.
struct AutomationFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class DispatchHandle {
public:
    explicit DispatchHandle(kv::com::ComPtr<IDispatch> object);

    pybind11::object getAttribute(const std::string& name) const;
    void setDispatchAttribute(const std::string& name, const pybind11::object& value) const;
    pybind11::list memberNames() const;
    std::string describe() const;
    const kv::com::ComPtr<IDispatch>& object() const { return object_; }
    // The object's table of members (null for an object without one).
    const kv::com::DispatchTableBase* table() const { return table_; }
    // Calls the member with the natural-order arguments; by-reference
    // arguments the caller left out come back after the result in a tuple.
    pybind11::object invoke(DISPID id, uint16_t kind, const std::vector<VARTYPE>& params, const pybind11::args& args) const;

private:
    kv::com::ComPtr<IDispatch> object_;
    const kv::com::DispatchTableBase* table_ = nullptr;
    QString interface_;
};

// Registers the Python class and AutomationError in the module.
void defineDispatchType(pybind11::module_& m);
// A program object for Python: an instance of the class of its kind (named
// for its interface, members with their line of help) over the handle.
pybind11::object wrap(const DispatchHandle& handle);
// The handle of a program object as Python holds it (wrapped or bare), or null.
const DispatchHandle* handleOf(const pybind11::handle& value);
// A program value for Python (objects wrapped, arrays as lists).
pybind11::object toPython(const kv::com::Variant& value);
// A Python value for the program; TypeError for what has no counterpart.
kv::com::Variant fromPython(const pybind11::handle& value);

}  // namespace kv::automation::python
