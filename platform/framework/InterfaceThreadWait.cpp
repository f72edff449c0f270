#include "platform/framework/InterfaceThreadWait.h"

#include <utility>

namespace kv::framework {
namespace {

// The scopes nest as the loops do (a read waited for inside an export's
// step); only the interface thread makes them, so no lock.
const InterfaceThreadWait*& innermost()
{
    static const InterfaceThreadWait* scope = nullptr;
    return scope;
}

}  // namespace

InterfaceThreadWait::InterfaceThreadWait(QString what) : what_(std::move(what)), outer_(innermost())
{
    innermost() = this;
}

InterfaceThreadWait::~InterfaceThreadWait() { innermost() = outer_; }

QString InterfaceThreadWait::current()
{
    const InterfaceThreadWait* scope = innermost();
    return scope ? scope->what_ : QString();
}

}  // namespace kv::framework
