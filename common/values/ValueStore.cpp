#include "common/values/ValueStore.h"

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

void ValueStore::erase(const std::string& name)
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

ScopedStoredValue::ScopedStoredValue(std::string name, const StoredValue& value)
    : name_(std::move(name)), before_(ValueStore::instance().read(name_))
{
    ValueStore::instance().write(name_, value);
}

ScopedStoredValue::~ScopedStoredValue()
{
    if (before_) ValueStore::instance().write(name_, *before_);
    else
        ValueStore::instance().erase(name_);
}

}  // namespace kv::values
