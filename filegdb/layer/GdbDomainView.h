#pragma once
// What the Domains page shows of one attribute domain, read from the
// definition the geodatabase keeps (XML): its description, its properties
// (kind, field type, policies, then every further element such as the limits
// of a range) and its coded values.
#include <string>
#include <utility>
#include <vector>

namespace kv::filegdb {

struct GdbDomainView {
    // False when the definition is no XML: nothing else is filled.
    bool loaded = false;
    std::string description;
    std::vector<std::pair<std::string, std::string>> properties;
    // Code, name; entries with an empty code are left out.
    std::vector<std::pair<std::string, std::string>> codedValues;
};

GdbDomainView describeGdbDomain(const std::string& definition);

}  // namespace kv::filegdb
