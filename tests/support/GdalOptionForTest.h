// A GDAL configuration option set for the length of a test, as a user would set
// it, and put back as it was afterwards.
#pragma once

#include <string>

#include <cpl_conv.h>

namespace kv::test {

struct GdalOptionForTest {
    std::string name, before;
    bool had;
    GdalOptionForTest(const char* option, const char* value) : name(option)
    {
        const char* v = CPLGetConfigOption(option, nullptr);
        had = v != nullptr;
        if (v) before = v;
        CPLSetConfigOption(option, value);
    }
    ~GdalOptionForTest() { CPLSetConfigOption(name.c_str(), had ? before.c_str() : nullptr); }
    GdalOptionForTest(const GdalOptionForTest&) = delete;
    GdalOptionForTest& operator=(const GdalOptionForTest&) = delete;
};

}  // namespace kv::test
