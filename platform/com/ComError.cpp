/*
 * Builds the wording of errors from a result code, an interface identifier and an optional
 * message. A ComError keeps three forms: what() joins message, code and interface, text() holds
 * the message alone, and details() normally holds the code and interface. errorText and
 * errorDetails pick the last two out of a caught std::exception, and describeResult supplies words
 * where no message was given.
 */
#include "platform/com/ComError.h"

#include <cstdio>

namespace kv::com {

namespace {
std::string hexCode(HRESULT hr)
{
    char code[16];
    // The cast shows a negative code as its bit pattern: -2147467259 becomes 0x80004005.
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    return code;
}

// An empty text is replaced by the description of the code, and a null iid is left out: "Bad name"
// with 0x80070057 gives "Bad name (0x80070057)", and with an interface its identifier follows the
// code after a comma.
std::string composeWhat(HRESULT hr, const IID& iid, const std::string& text)
{
    std::string what = text.empty() ? describeResult(hr) : text;
    what += " (";
    what += hexCode(hr);
    if (iid != IID_NULL) {
        what += ", ";
        what += toString(iid);
    }
    what += ")";
    return what;
}

// Includes the code's description even when the error has its own message, so the details still
// explain the number.
std::string composeDetails(HRESULT hr, const IID& iid)
{
    std::string d = "Result code " + hexCode(hr) + " (" + describeResult(hr) + ")";
    if (iid != IID_NULL) d += ", interface " + toString(iid);
    return d;
}
}  // namespace

ComError::ComError(HRESULT hr, const IID& iid, const std::string& text)
    : ComError(hr, iid, text, composeDetails(hr, iid))
{
}

// text_ is never empty, since describeResult returns words for any code. details is stored as
// given and may be empty.
ComError::ComError(HRESULT hr, const IID& iid, const std::string& text, std::string details)
    : std::runtime_error(composeWhat(hr, iid, text)), hr_(hr), iid_(iid),
      text_(text.empty() ? describeResult(hr) : text), details_(std::move(details))
{
}

std::string errorText(const std::exception& e)
{
    // The pointer form of dynamic_cast gives null for other exception types, which then fall back
    // to what().
    if (const auto* com = dynamic_cast<const ComError*>(&e)) return com->text();
    return e.what();
}

std::string errorDetails(const std::exception& e)
{
    if (const auto* com = dynamic_cast<const ComError*>(&e)) return com->details();
    return {};
}

std::string describeResult(HRESULT hr)
{
    switch (hr) {
    case S_OK: return "Success";
    case S_FALSE: return "Success (false)";
    case E_NOTIMPL: return "Not implemented";
    case E_NOINTERFACE: return "No such interface supported";
    case E_POINTER: return "Invalid pointer";
    case E_ABORT: return "Operation aborted";
    case E_FAIL: return "Unspecified error";
    case E_UNEXPECTED: return "Catastrophic failure";
    case E_ACCESSDENIED: return "Access denied";
    case E_HANDLE: return "Invalid handle";
    case E_OUTOFMEMORY: return "Out of memory";
    case E_INVALIDARG: return "Invalid argument";
    case CLASS_E_NOAGGREGATION: return "Class does not support aggregation";
    case CLASS_E_CLASSNOTAVAILABLE: return "Class not available";
    case REGDB_E_CLASSNOTREG: return "Class not registered";
    case CO_E_CLASSSTRING: return "Invalid class string";
    case CONNECT_E_NOCONNECTION: return "No such connection";
    case CONNECT_E_ADVISELIMIT: return "Advise limit reached";
    case CONNECT_E_CANNOTCONNECT: return "Cannot connect";
    case DISP_E_MEMBERNOTFOUND: return "Member not found";
    case DISP_E_TYPEMISMATCH: return "Type mismatch";
    case DISP_E_UNKNOWNNAME: return "Unknown name";
    case DISP_E_EXCEPTION: return "Exception occurred";
    case DISP_E_OVERFLOW: return "Out of present range";
    case DISP_E_BADINDEX: return "Invalid index";
    case DISP_E_BADPARAMCOUNT: return "Invalid number of parameters";
    case STG_E_FILENOTFOUND: return "File not found";
    case STG_E_ACCESSDENIED: return "Access denied to storage";
    case STG_E_READFAULT: return "Read fault";
    case STG_E_WRITEFAULT: return "Write fault";
    case STG_E_INVALIDHEADER: return "Invalid storage header";
    case STG_E_INVALIDNAME: return "Invalid storage name";
    case STG_E_DOCFILECORRUPT: return "Compound file corrupt";
    case DISP_E_NONAMEDARGS: return "Does not support named arguments";
    case DISP_E_BADVARTYPE: return "Bad variable type";
    case DISP_E_PARAMNOTOPTIONAL: return "Parameter not optional";
    case CO_E_DLLNOTFOUND: return "Server library not found";
    case CO_E_ERRORINDLL: return "Error in server library";
    case CAT_E_CATIDNOEXIST: return "Category does not exist";
    case CAT_E_NODESCRIPTION: return "Category has no description";
    case STG_E_INVALIDFUNCTION: return "Invalid function";
    case STG_E_INVALIDPARAMETER: return "Invalid parameter";
    case STG_E_MEDIUMFULL: return "Medium full";
    // A code with no case above still gets a text made from its number, so callers need no check
    // for an empty result.
    default: break;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "Error 0x%08X", static_cast<unsigned>(hr));
    return buf;
}

}  // namespace kv::com
