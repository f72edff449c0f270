/*
 * Translates D-Bus messages into IDispatch calls and the outcomes back into replies. handleMessage
 * is the entry: it records the caller, turns away calls that may not run now, and passes the rest
 * to properties or to a method found in the dispatch table. Both end in call, which converts the
 * arguments, invokes the member and builds the reply or error. The server holds the state that
 * nested calls share: the count of running calls, the prompts gathered and the current callee.
 * What introspect announces must agree with the names, types and order that handleMessage and call
 * use.
 */
#include "automation/DispatchBusObject.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QWidget>

#include "automation/BusServer.h"
#include "automation/ByRefSlot.h"
#include "automation/ClientPaths.h"
#include "engine/data/NotesForUser.h"
#include "platform/com/ComError.h"
#include "platform/com/EchoedValue.h"
#include "platform/com/SafeArray.h"
#include "platform/framework/InterfaceThreadWait.h"

namespace kv::automation {

using kv::com::ComPtr;
using kv::com::Variant;
using Member = kv::com::DispatchTableBase::RawMember;

namespace {
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kIntrospectableInterface = "org.freedesktop.DBus.Introspectable";

// The cast to unsigned keeps a failed result from printing as a negative number, and the padding
// gives eight digits, so E_INVALIDARG shows as 80070057.
QString hex8(HRESULT hr) { return QStringLiteral("%1").arg(uint32_t(hr), 8, 16, QLatin1Char('0')).toUpper(); }

// Several results share one error name, so the exact result is added in hex behind the text for a
// client that has to tell them apart.
QDBusMessage failed(const QDBusMessage& message, HRESULT hr, const QString& text)
{
    // What the program would have told a user may repeat a caller's value whole.
    const QString cut = QString::fromStdString(kv::com::messageWithEchoesCut(text.toStdString()));
    return message.createErrorReply(busErrorName(hr), QStringLiteral("%1 (0x%2)").arg(cut, hex8(hr)));
}

// Declared ahead because the two converters call each other: a list may hold variants, and a
// variant may hold another list.
Variant fromPlain(BusServer& server, const QVariant& v);

// A value the bus library left marshalled (lists of any kind, lists of
// variants or object paths), element by element.
Variant fromArgument(BusServer& server, const QDBusArgument& arg)
{
    switch (arg.currentType()) {
    case QDBusArgument::ArrayType: {
        std::vector<Variant> out;
        // Reading moves the position inside the argument, so beginArray and endArray must frame
        // the loop. An array of arrays becomes nested SafeArrays, and an empty one an empty
        // SafeArray.
        arg.beginArray();
        while (!arg.atEnd()) out.push_back(fromArgument(server, arg));
        arg.endArray();
        return Variant(kv::com::SafeArray::ofVariants(std::move(out)));
    }
    case QDBusArgument::VariantType: {
        QDBusVariant inner;
        arg >> inner;
        return fromPlain(server, inner.variant());
    }
    case QDBusArgument::BasicType: {
        // An object path in a list is a basic value too; passing it through fromPlain turns it
        // into its object.
        QVariant basic = arg.asVariant();
        return fromPlain(server, basic);
    }
    // Structures and maps end here and are refused with their D-Bus signature in the message.
    default: break;
    }
    throw kv::com::ComError(DISP_E_TYPEMISMATCH, IDispatch::iid,
                            "A value of type " + arg.currentSignature().toStdString() + " cannot be taken here.");
}

// A value a client sent in a variant, as the program takes it: objects in
// it by their paths, as when they are sent as arguments of their own.
Variant fromPlain(BusServer& server, const QVariant& v)
{
    // Recursion peels one wrapper at a time, so a variant within a variant still ends at the plain
    // value.
    if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        return fromPlain(server, v.value<QDBusVariant>().variant());
    if (v.userType() == qMetaTypeId<QDBusArgument>()) return fromArgument(server, v.value<QDBusArgument>());
    if (v.userType() == qMetaTypeId<QDBusObjectPath>()) {
        ComPtr<IDispatch> object = server.argumentObject(v.value<QDBusObjectPath>().path());
        return object ? Variant(object) : Variant();  // "/" names no object
    }
    switch (v.typeId()) {
    case QMetaType::Bool: return Variant(v.toBool());
    // Narrower integers are widened: a short becomes an int, a byte or an unsigned short an
    // unsigned int. The member's declared type plays no part here.
    case QMetaType::Int:
    case QMetaType::Short: return Variant(int(v.toInt()));
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar: return Variant(static_cast<unsigned int>(v.toUInt()));
    case QMetaType::LongLong: return Variant(static_cast<long long>(v.toLongLong()));
    case QMetaType::ULongLong: return Variant(static_cast<unsigned long long>(v.toULongLong()));
    case QMetaType::Double: return Variant(v.toDouble());
    case QMetaType::QString: return Variant(v.toString().toStdString());
    case QMetaType::QStringList: {
        std::vector<Variant> out;
        for (const QString& s : v.toStringList()) out.emplace_back(s.toStdString());
        return Variant(kv::com::SafeArray::ofVariants(std::move(out)));
    }
    case QMetaType::QVariantList: {
        std::vector<Variant> out;
        for (const QVariant& e : v.toList()) out.push_back(fromPlain(server, e));
        return Variant(kv::com::SafeArray::ofVariants(std::move(out)));
    }
    default: break;
    }
    throw kv::com::ComError(DISP_E_TYPEMISMATCH, IDispatch::iid,
                            std::string("A value of type ") + v.typeName() + " cannot be taken here.");
}

// A value from a client, as the member declares it.
Variant fromBus(BusServer& server, const QVariant& v, VARTYPE vt)
{
    // The mask drops flags such as VT_BYREF, so a by-reference object parameter follows the same
    // rule as one passed by value.
    switch (vt & VT_TYPEMASK) {
    case VT_DISPATCH:
    case VT_UNKNOWN:
        // A string that merely looks like a path is refused; the D-Bus type itself must be an
        // object path.
        if (v.userType() != qMetaTypeId<QDBusObjectPath>())
            throw kv::com::ComError(DISP_E_TYPEMISMATCH, IDispatch::iid, "An object is named by its object path.");
        return Variant(server.argumentObject(v.value<QDBusObjectPath>().path()));
    default:
        return fromPlain(server, v);
    }
}

// A value as a plain bus value for a variant.
QVariant plainOf(BusServer& server, const Variant& value)
{
    const Variant v = value.dereferenced();
    switch (v.vt()) {
    case VT_EMPTY:
    // D-Bus has no null value, so an empty or null Variant travels as an empty string.
    case VT_NULL: return QVariant(QString());
    case VT_BOOL: return QVariant(v.toBool());
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_UI1:
    // An int holds the whole range of these smaller types, up to 65535 for VT_UI2, so nothing is
    // lost.
    case VT_UI2: return QVariant(int(v.toInt32()));
    case VT_UI4:
    case VT_UINT: return QVariant(uint(v.toUInt32()));
    case VT_I8: return QVariant(qlonglong(v.toInt64()));
    case VT_UI8: return QVariant(qulonglong(v.toUInt64()));
    case VT_R4:
    case VT_R8: return QVariant(v.toDouble());
    case VT_DISPATCH:
    // The object itself cannot travel; the server exports it and the client receives the path for
    // later calls.
    case VT_UNKNOWN: return QVariant::fromValue(QDBusObjectPath(server.exportObject(v.dispatchValue().get())));
    default: break;
    }
    if (v.isArray()) {
        QVariantList list;
        if (v.array().elementType() == VT_VARIANT)
            for (const Variant& e : v.array().variants()) list << plainOf(server, e);
        return list;
    }
    // Strings have no case of their own above and arrive here, along with any type left over,
    // which is sent as its text.
    return QVariant(QString::fromStdString(v.toString()));
}

// A value for a client, as the member declares it.
QVariant toBus(BusServer& server, const Variant& value, VARTYPE vt)
{
    // An empty Variant becomes the zero value of the declared type (empty text, 0, false), because
    // the reply must carry the type that introspection announced.
    const Variant v = value.dereferenced();
    switch (vt & VT_TYPEMASK) {
    case VT_BSTR: return QVariant(QString::fromStdString(v.isEmpty() ? std::string() : v.toString()));
    // The cast to short matters: D-Bus derives the wire type from the C++ type, and an int would
    // travel as "i" instead of the announced "n".
    case VT_I2: return QVariant::fromValue(short(v.isEmpty() ? 0 : v.toInt32()));
    case VT_I4:
    case VT_INT: return QVariant(int(v.isEmpty() ? 0 : v.toInt32()));
    case VT_UI4: return QVariant(uint(v.isEmpty() ? 0 : v.toUInt32()));
    case VT_R8: return QVariant(v.isEmpty() ? 0.0 : v.toDouble());
    case VT_BOOL: return QVariant(!v.isEmpty() && v.toBool());
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        // Empty and null both go on as a null pointer, since the reply still needs an object path
        // in this place.
        ComPtr<IDispatch> object = v.isEmpty() || v.isNull() ? ComPtr<IDispatch>() : v.dispatchValue();
        return QVariant::fromValue(QDBusObjectPath(server.exportObject(object.get())));
    }
    default: return QVariant::fromValue(QDBusVariant(plainOf(server, v)));
    }
}

QString argXml(const QString& name, const QString& type, const char* direction)
{
    return QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"%3\"/>\n").arg(name, type, QLatin1String(direction));
}
}  // namespace

// Flags are masked off, so a by-reference VT_I4 shows as "i" just like a plain one. The empty
// string for VT_EMPTY is what introspect and call test to leave out the result, and a type without
// a case is announced as a variant.
QString busSignatureOf(VARTYPE vt)
{
    switch (vt & VT_TYPEMASK) {
    case VT_EMPTY: return {};
    case VT_BSTR: return QStringLiteral("s");
    case VT_I2: return QStringLiteral("n");
    case VT_I4:
    case VT_INT: return QStringLiteral("i");
    case VT_UI4: return QStringLiteral("u");
    case VT_I8: return QStringLiteral("x");
    case VT_R8: return QStringLiteral("d");
    case VT_BOOL: return QStringLiteral("b");
    case VT_DISPATCH:
    case VT_UNKNOWN: return QStringLiteral("o");
    default: return QStringLiteral("v");
    }
}

// Results that blame the arguments fold into the standard InvalidArgs name, which generic clients
// know; a result without a case gets the program's own Failed name.
QString busErrorName(HRESULT hr)
{
    switch (hr) {
    case E_NOINTERFACE: return QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface");
    case DISP_E_MEMBERNOTFOUND: return QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
    case DISP_E_BADPARAMCOUNT:
    case DISP_E_TYPEMISMATCH:
    case DISP_E_OVERFLOW:
    case E_INVALIDARG: return QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    case E_ACCESSDENIED: return QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
    default: return QStringLiteral("org.kestrava.Kestrava3.Error.Failed");
    }
}

// The server and the table are kept by reference and the events by pointer, so all of them must
// outlive this object.
DispatchBusObject::DispatchBusObject(BusServer& server, std::function<ComPtr<IDispatch>()> resolve,
                                     const kv::com::DispatchTableBase& table, QString interfaceName,
                                     std::vector<const EventInfo*> events)
    : server_(server), resolve_(std::move(resolve)), table_(table), interface_(std::move(interfaceName)),
      events_(std::move(events))
{
}

// A getter is a property when it takes no arguments, a setter when it takes just the value and a
// getter without arguments shares its id. An indexed pair with get(index) and put(index, value)
// therefore becomes two methods, and so does a setter without a getter.
bool DispatchBusObject::isProperty(const Member& m) const
{
    return (m.kind == DISPATCH_PROPERTYGET && m.params.empty()) ||
           (m.kind == DISPATCH_PROPERTYPUT && m.params.size() == 1 && table_.find(m.id, DISPATCH_PROPERTYGET) &&
            table_.find(m.id, DISPATCH_PROPERTYGET)->params.empty());
}

QString DispatchBusObject::introspect(const QString&) const
{
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(interface_);
    for (const Member& m : table_.members()) {
        if (isProperty(m)) {
            // The setter gets no element of its own; it shows in the access attribute of its
            // getter.
            if (m.kind != DISPATCH_PROPERTYGET) continue;
            const bool writable = table_.find(m.id, DISPATCH_PROPERTYPUT) != nullptr;
            xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\"/>\n")
                       .arg(QString::fromStdString(m.name), busSignatureOf(m.result),
                            writable ? QStringLiteral("readwrite") : QStringLiteral("read"));
            continue;
        }
        // The "Set" prefix keeps an indexed setter apart from the getter of the same name.
        // handleMessage builds the name by the same rule, so the two must change together.
        const QString name = (m.kind == DISPATCH_PROPERTYPUT ? QStringLiteral("Set") : QString()) +
                             QString::fromStdString(m.name);
        xml += QStringLiteral("    <method name=\"%1\">\n").arg(name);
        for (size_t i = 0; i < m.params.size(); ++i)
            xml += argXml(QStringLiteral("arg%1").arg(i), busSignatureOf(m.params[i]), "in");
        // The result comes first and the by-reference values follow in parameter order, as call
        // fills the reply. An outgoing value keeps its parameter's number: a by-reference third
        // parameter appears as arg2 going in and out2 coming back.
        if (!busSignatureOf(m.result).isEmpty()) xml += argXml(QStringLiteral("result"), busSignatureOf(m.result), "out");
        for (size_t i = 0; i < m.params.size(); ++i)
            if (m.params[i] & VT_BYREF) xml += argXml(QStringLiteral("out%1").arg(i), busSignatureOf(m.params[i]), "out");
        xml += QStringLiteral("    </method>\n");
    }
    for (const EventInfo* e : events_) {
        xml += QStringLiteral("    <signal name=\"%1\">\n").arg(QLatin1String(e->name));
        const QString sig = QLatin1String(e->signature);
        // One character is taken as one argument, so "si" gives arg0 of type "s" and arg1 of type
        // "i". An event signature must therefore consist of single-letter types; "as" would be
        // split in two.
        for (qsizetype i = 0; i < sig.size(); ++i) xml += argXml(QStringLiteral("arg%1").arg(i), sig.mid(i, 1), "out");
        xml += QStringLiteral("    </signal>\n");
    }
    // Inserted as it stands, so it must already be well-formed XML for the inside of an interface
    // element.
    xml += extraIntrospection;
    xml += QStringLiteral("  </interface>\n");
    return xml;
}

QDBusMessage DispatchBusObject::call(const QDBusMessage& message, const Member& member, const QVariantList& in)
{
    // Resolved anew for each call, because the document or view behind it may have changed or
    // gone; the local pointer holds the object until the reply is built.
    ComPtr<IDispatch> object = resolve_();
    if (!object) return failed(message, E_UNEXPECTED, QStringLiteral("The object is not there (no document or view)."));
    // The count must match exactly: by-reference parameters need an incoming value too, and no
    // argument can be left out.
    if (size_t(in.size()) != member.params.size())
        return failed(message, DISP_E_BADPARAMCOUNT,
                      QStringLiteral("%1 takes %2 arguments.").arg(QString::fromStdString(member.name)).arg(member.params.size()));
    // Sized once before the loop, so no slot moves after a reference to it was handed out, and
    // kept alive until the outgoing values are read after Invoke.
    std::vector<kv::automation::ByRefSlot> slots(member.params.size());
    std::vector<Variant> natural;
    for (size_t i = 0; i < member.params.size(); ++i) {
        try {
            Variant v = fromBus(server_, in[qsizetype(i)], member.params[i]);
            natural.push_back(member.params[i] & VT_BYREF ? slots[i].reference(member.params[i], v) : std::move(v));
        } catch (const kv::com::ComError& e) {
            // A value of the wrong kind for an object: which argument, and what it takes.
            if (e.result() == DISP_E_TYPEMISMATCH && (member.params[i] & VT_TYPEMASK) == VT_DISPATCH) {
                // Converted a second time without the declared type, just to tell the client what
                // it gave. If that fails as well, given stays empty and the message is built
                // without it.
                Variant given;
                try {
                    given = fromPlain(server_, in[qsizetype(i)]);
                } catch (const kv::com::ComError&) {
                }
                return failed(message, e.result(),
                              QString::fromStdString(kv::com::argumentMismatchText(
                                  member.name, i + 1, kv::com::argumentTypeText(member.params[i]), given, e.result())));
            }
            return failed(message, e.result(), QString::fromStdString(e.text()));
        }
    }
    // IDispatch expects the arguments last to first: for (a, b, c), rgvarg[0] is c. The natural
    // order is kept as well, for reading the by-reference values afterwards.
    std::vector<Variant> reversed(natural.rbegin(), natural.rend());
    DISPPARAMS params;
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    params.cArgs = uint32_t(reversed.size());
    Variant result;
    EXCEPINFO info;
    uint32_t argErr = 0;
    // A call that runs inside another keeps what was gathered for the outer one.
    BusServer::Prompts outer = server_.takePrompts();
    // Marks where this call's notes begin, so takeNotesForCaller can tell them from notes kept
    // earlier. It must be read before Invoke.
    const uint64_t notes = kv::engine::notesKeptSoFar();
    // The kind goes along as the flags, since a getter and a setter can share one id.
    const HRESULT hr = object->Invoke(member.id, IID_NULL, LOCALE_USER_DEFAULT, member.kind, &params, &result, &info, &argErr);
    // What the program would have shown a user goes to the client instead.
    server_.takeNotesForCaller(notes);
    const BusServer::Prompts prompts = server_.takePrompts();
    // handleMessage has already counted this call, so a count above 1 means that it runs inside
    // another, whose prompts are put back for its own reply.
    if (server_.runningCalls() > 1) server_.restorePrompts(std::move(outer));
    // Compared as they are sent: a value repeated in either is cut alike.
    auto cut = [](const QString& text) { return QString::fromStdString(kv::com::messageWithEchoesCut(text.toStdString())); };
    const QString told = cut(prompts.texts.join(QStringLiteral("\n\n")));
    // The message the program showed often is the error itself, with its reason: said once.
    auto withTold = [&](const QString& text) {
        // If the error is "Cannot open." and the prompts begin with those words, the prompts alone
        // are sent; otherwise the error comes first and the prompts follow after a blank line.
        if (told.isEmpty()) return text;
        const QString said = cut(text);
        return told.startsWith(said) ? told : said + QStringLiteral("\n\n") + told;
    };
    if (FAILED(hr)) {
        // DISP_E_EXCEPTION says merely that the member raised an error; the actual result is in
        // scode, and that one picks the error name.
        if (hr == DISP_E_EXCEPTION)
            return failed(message, info.scode, withTold(QString::fromStdString(info.bstrDescription)));
        // A refused argument comes with its words (which one, what it takes).
        if (!info.bstrDescription.empty()) return failed(message, hr, withTold(QString::fromStdString(info.bstrDescription)));
        return failed(message, hr, withTold(QString::fromStdString(kv::com::describeResult(hr))));
    }
    // A member can return success and still have reported something severe to the user. The client
    // then gets an error with that text, and the result is dropped.
    if (prompts.severe) return failed(message, E_FAIL, told);
    QVariantList out;
    try {
        if (!busSignatureOf(member.result).isEmpty()) out << toBus(server_, result, member.result);
        for (size_t i = 0; i < member.params.size(); ++i)
            if (member.params[i] & VT_BYREF) out << toBus(server_, natural[i], member.params[i]);
    } catch (const kv::com::ComError& e) {
        // The member has already run by now, so this error means that its outcome could not be
        // converted, not that nothing happened.
        return failed(message, e.result(), QString::fromStdString(e.text()));
    }
    return message.createReply(out);
}

QDBusMessage DispatchBusObject::properties(const QDBusMessage& message)
{
    const QVariantList in = message.arguments();
    const QString member = message.member();
    if (in.isEmpty()) return failed(message, DISP_E_BADPARAMCOUNT, QStringLiteral("The interface name is missing."));
    const QString iface = in[0].toString();
    if (iface != interface_)
        return failed(message, E_NOINTERFACE, QStringLiteral("The object has no interface \"%1\".").arg(echoedText(iface)));
    // The isProperty test keeps indexed getters and setters out, as they are reached as methods.
    // Names are compared exactly, including case.
    auto findProperty = [&](const QString& name, uint16_t kind) -> const Member* {
        for (const Member& m : table_.members())
            if (m.kind == kind && isProperty(m) && QString::fromStdString(m.name) == name) return &m;
        return nullptr;
    };
    if (member == QLatin1String("Get") && in.size() == 2) {
        const Member* m = findProperty(in[1].toString(), DISPATCH_PROPERTYGET);
        if (!m) return failed(message, DISP_E_MEMBERNOTFOUND, QStringLiteral("No property \"%1\".").arg(echoedText(in[1].toString())));
        QDBusMessage reply = call(message, *m, {});
        // An error from the getter goes to the client unchanged, with its own name and text.
        if (reply.type() != QDBusMessage::ReplyMessage) return reply;
        // Get has to answer with a variant, whatever the property's type. A property declared as a
        // variant thus travels as a variant within a variant.
        return message.createReply(QVariant::fromValue(QDBusVariant(reply.arguments().value(0))));
    }
    if (member == QLatin1String("Set") && in.size() == 3) {
        const Member* m = findProperty(in[1].toString(), DISPATCH_PROPERTYPUT);
        if (!m) return failed(message, DISP_E_MEMBERNOTFOUND, QStringLiteral("No writable property \"%1\".").arg(echoedText(in[1].toString())));
        // The new value comes wrapped in a variant as the third argument; unwrapped, it is the
        // single argument of the setter.
        return call(message, *m, {in[2].value<QDBusVariant>().variant()});
    }
    if (member == QLatin1String("GetAll") && in.size() == 1) {
        QVariantMap all;
        for (const Member& m : table_.members()) {
            if (m.kind != DISPATCH_PROPERTYGET || !isProperty(m)) continue;
            QDBusMessage reply = call(message, m, {});
            // Members that fail (no document yet) are left out.
            if (reply.type() == QDBusMessage::ReplyMessage) all.insert(QString::fromStdString(m.name), reply.arguments().value(0));
        }
        // Qt sends a QVariantMap as a{sv}, the form GetAll must return, so the values need no
        // wrapping of their own.
        return message.createReply(QVariant::fromValue(all));
    }
    // A known name with the wrong number of arguments ends here too, such as Get without a
    // property name.
    return failed(message, DISP_E_MEMBERNOTFOUND, QStringLiteral("Unknown call %1.").arg(member));
}

bool DispatchBusObject::onlyReads(const QDBusMessage& message) const
{
    const QString iface = message.interface();
    if (iface == QLatin1String(kIntrospectableInterface)) return true;
    // Everything but Set counts as a read; an unknown member changes nothing, as properties
    // answers it with an error.
    if (iface == QLatin1String(kPropertiesInterface)) return message.member() != QLatin1String("Set");
    // Of the table's methods, just the indexed getters count as reads. Ordinary methods and the
    // calls served by extraMethods count as changes, even where they alter nothing, so they are
    // refused while the program is busy.
    for (const Member& m : table_.members())
        if (!isProperty(m) && m.kind == DISPATCH_PROPERTYGET && QString::fromStdString(m.name) == message.member()) return true;
    return false;
}

bool DispatchBusObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    // The client is noted before any check, so even a call that is refused below makes its sender
    // known to the server.
    server_.noteClient(message.service());
    // Objects published while the call runs are the caller's.
    const BusServer::CallerScope caller(server_, message.service());
    // What a document's object hands out goes with the document.
    struct CalleeScope {
        BusServer& server;
        QString before;
        // The destructor puts the previous callee back on each way out, so a call nested inside
        // another leaves the outer one's path in place.
        ~CalleeScope() { server.swapCallee(before); }
    } callee{server_, server_.swapCallee(message.path())};
    // Asked before the busy checks, so a caller who may not reach the object hears that instead of
    // being told to wait. An invalid message, or no handler at all, lets the call go on.
    if (refusal) {
        const QDBusMessage refused = refusal(message);
        if (refused.type() == QDBusMessage::ErrorMessage) {
            connection.send(refused);
            // True tells the connection that the message has been dealt with, so an answer must
            // have been sent before it is returned.
            return true;
        }
    }
    // A call still being carried out (it waits for data read on another
    // thread) holds the document as it is, as a window the user answers does.
    // Asked first: the window up meanwhile is that call's progress, which
    // nobody is asked to answer.
    if (server_.runningCalls() > 0 && !onlyReads(message)) {
        connection.send(failed(message, E_ACCESSDENIED,
                               QStringLiteral("The program is still carrying out another call; calls that change "
                                              "something are refused until it has ended.")));
        return true;
    }
    // Work the interface thread waits for in a loop of its own (an export
    // drawn strip by strip, data read on another thread) holds the document
    // as it is too: the loop delivers this call in the middle of that work.
    if (const QString work = kv::framework::InterfaceThreadWait::current(); !work.isEmpty() && !onlyReads(message)) {
        connection.send(failed(message, E_ACCESSDENIED,
                               QStringLiteral("The program is busy %1; calls that change something are refused "
                                              "until it has ended.")
                                   .arg(work)));
        return true;
    }
    // So does a menu the user has open (it runs a loop of its own, and its
    // entries act on the layer or element it was opened for).
    if (QWidget* menu = QApplication::activePopupWidget(); menu && !onlyReads(message)) {
        connection.send(failed(message, E_ACCESSDENIED,
                               QStringLiteral("A menu of the program is open; calls that change something are refused "
                                              "until it is closed.")));
        return true;
    }
    // A window the user is answering holds the document as it is: what
    // would change it waits until the window is closed.
    if (QWidget* waiting = QApplication::activeModalWidget(); waiting && !onlyReads(message)) {
        connection.send(failed(message, E_ACCESSDENIED,
                               QStringLiteral("The window \"%1\" of the program waits for the user's answer; calls that "
                                              "change something are refused until it is closed.")
                                   .arg(waiting->windowTitle())));
        return true;
    }
    // Counted after the checks, because the first of them would otherwise find this very call
    // running and refuse it. The count lasts until the function returns, and call relies on it to
    // recognise nesting.
    const BusServer::RunningCall running(server_);
    // Whatever the call would ask or tell is answered at once and goes to the caller.
    const BusServer::PromptScope prompts(server_);
    QDBusMessage reply;
    // D-Bus lets a caller leave out the interface. An empty name passes the comparison below, and
    // the member is looked up by its name alone.
    const QString iface = message.interface();
    if (iface == QLatin1String(kIntrospectableInterface)) {
        return false;  // answered by the connection from introspect()
    } else if (iface == QLatin1String(kPropertiesInterface)) {
        reply = properties(message);
    } else if (!iface.isEmpty() && iface != interface_) {
        reply = failed(message, E_NOINTERFACE, QStringLiteral("The object has no interface \"%1\".").arg(iface));
    } else if (extraMethods && extraMethods(message, connection)) {
        // The handler has sent its own answer, so reply stays unused. It is asked before the table
        // and wins where both know a name.
        return true;
    } else {
        const Member* found = nullptr;
        for (const Member& m : table_.members()) {
            // Plain properties cannot be called as methods; they are served through the Properties
            // interface alone.
            if (isProperty(m)) continue;
            const QString name = (m.kind == DISPATCH_PROPERTYPUT ? QStringLiteral("Set") : QString()) +
                                 QString::fromStdString(m.name);
            if (name == message.member()) {
                found = &m;
                break;
            }
        }
        reply = found ? call(message, *found, message.arguments())
                      : failed(message, DISP_E_MEMBERNOTFOUND, QStringLiteral("No member \"%1\".").arg(message.member()));
    }
    // Replies and errors built by the branches above leave here, while the prompt scope and the
    // running count are still in force.
    connection.send(reply);
    return true;
}

}  // namespace kv::automation
