#include "common/values/ValueStore.h"

#include <algorithm>
#include <map>
#include <vector>

namespace kv::values {

ValueStore& ValueStore::instance()
{
    static ValueStore store;
    return store;
}

std::optional<StoredValue> ValueStore::read(const std::string& name) const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void ValueStore::write(const std::string& name, const StoredValue& value)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    values_[name] = value;
}

void ValueStore::eraseValue(const std::string& name)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    values_.erase(name);
}

double ValueStore::real(const std::string& name, double fallback) const
{
    const std::optional<StoredValue> v = read(name);
    if (!v) return fallback;
    if (const auto* d = std::get_if<double>(&*v)) return *d;
    return static_cast<double>(std::get<int64_t>(*v));
}

int64_t ValueStore::integer(const std::string& name, int64_t fallback) const
{
    const std::optional<StoredValue> v = read(name);
    if (!v) return fallback;
    if (const auto* i = std::get_if<int64_t>(&*v)) return *i;
    return static_cast<int64_t>(std::get<double>(*v));
}

namespace {

// The scopes alive for each name, oldest first. Scopes of one name may end
// out of order (a tool run cancelled and still ending while the next run of
// the tool has set its own value): the one that ends last must put back what
// was there before the first began.
struct LiveScopes {
    std::mutex mutex;
    std::map<std::string, std::vector<std::optional<StoredValue>*>, std::less<>> byName;
};

LiveScopes& liveScopes()
{
    static LiveScopes scopes;
    return scopes;
}

}  // namespace

ScopedStoredValue::ScopedStoredValue(std::string name, const StoredValue& value) : name_(std::move(name))
{
    LiveScopes& live = liveScopes();
    const std::lock_guard<std::mutex> lock(live.mutex);
    before_ = ValueStore::instance().read(name_);
    ValueStore::instance().write(name_, value);
    live.byName[name_].push_back(&before_);
}

ScopedStoredValue::~ScopedStoredValue()
{
    LiveScopes& live = liveScopes();
    const std::lock_guard<std::mutex> lock(live.mutex);
    std::vector<std::optional<StoredValue>*>& scopes = live.byName[name_];
    const auto it = std::find(scopes.begin(), scopes.end(), &before_);
    if (it != scopes.end() && it + 1 != scopes.end()) {
        // A later scope's value stands: it puts back, when it ends, what was
        // there before this one.
        **(it + 1) = std::move(before_);
        scopes.erase(it);
        return;
    }
    if (it != scopes.end()) scopes.erase(it);
    if (scopes.empty()) live.byName.erase(name_);
    if (before_) ValueStore::instance().write(name_, *before_);
    else
        ValueStore::instance().eraseValue(name_);
}

}  // namespace kv::values
