// The sources never read or write a number through the C library's
// locale-dependent conversions: the program switches to the user's locale at
// start, and atof/strtod/sscanf then misread "0.5" and printf writes "0,5".
// Stored numbers go through platform/com/NumberChars.h (or XmlConvert.h above
// it). Nor do they fold case or classify characters through the C library,
// which follows the locale too (Turkish lowers 'I' to a dotless i): names,
// keywords and file endings go through platform/com/AsciiChars.h. A new use of
// those functions fails here unless an allow-list below names it with its
// reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/AsciiChars.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

struct Allowed {
    const char* path;  // relative to the source folder
    const char* name;  // the function that is allowed there
    const char* reason;
};

// Each entry must still be needed: an entry that matches nothing fails too.
const Allowed kAllowed[] = {
    {"document/ScaleText.cpp", "strtoll", "the map scale box reads the leading digits of a whole denominator"},
    {"engine/carto/CartoXml.cpp", "strtoll", "whole-number attributes; the whole text must be the number"},
    {"engine/carto/CartoXml.cpp", "strtoull", "colours stored as whole decimal numbers"},
    {"common/values/VariantText.cpp", "snprintf",
     "a field's own printf number format for display, run under uselocale of the C locale"},
    {"engine/geometry/GeosBridge.cpp", "vsnprintf", "the geometry library's error messages, shown as words"},
};

// Case folding and character classes of the C library (and GDAL's macros over
// strcasecmp), allowed where the locale's own behaviour is what is asked.
const Allowed kCaseAllowed[] = {
    {"platform/framework/CharacterLocale.cpp", "tolower", "tells whether the C library's case mapping is plain"},
    {"platform/framework/CharacterLocale.cpp", "toupper", "tells whether the C library's case mapping is plain"},
};

struct Token {
    enum Kind { Identifier,
                String,
                Punct } kind;
    std::string text;
    int line;
};

bool identStart(char c) { return kv::com::asciiIsAlpha(c) || c == '_'; }
bool identChar(char c) { return kv::com::asciiIsAlnum(c) || c == '_'; }

// Identifiers, the contents of string literals, punctuation and numbers (as
// "0") of C++ source; comments and character literals are dropped.
std::vector<Token> tokenize(std::string_view s)
{
    std::vector<Token> out;
    int line = 1;
    size_t i = 0;
    auto advance = [&](size_t to) {
        for (; i < to && i < s.size(); ++i) line += s[i] == '\n';
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            const size_t end = s.find('\n', i);
            advance(end == std::string_view::npos ? s.size() : end);
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const size_t end = s.find("*/", i + 2);
            advance(end == std::string_view::npos ? s.size() : end + 2);
        } else if (identStart(c)) {
            size_t j = i;
            while (j < s.size() && identChar(s[j])) ++j;
            const std::string word(s.substr(i, j - i));
            const bool prefix = j < s.size() && (s[j] == '"' || s[j] == '\'') &&
                                (word == "L" || word == "u" || word == "U" || word == "u8" || word == "R" ||
                                 word == "LR" || word == "uR" || word == "UR" || word == "u8R");
            if (prefix && word.back() == 'R' && s[j] == '"') {
                // Raw string: R"delim( ... )delim"
                const size_t open = s.find('(', j);
                const std::string close = ")" + std::string(s.substr(j + 1, open - j - 1)) + "\"";
                const size_t end = s.find(close, open);
                const int at = line;
                const size_t stop = end == std::string_view::npos ? s.size() : end + close.size();
                out.push_back({Token::String, std::string(s.substr(open + 1, end - open - 1)), at});
                advance(stop);
            } else if (prefix) {
                advance(j);  // the literal itself is read next
            } else {
                out.push_back({Token::Identifier, word, line});
                advance(j);
            }
        } else if (kv::com::asciiIsDigit(c) || (c == '.' && i + 1 < s.size() && kv::com::asciiIsDigit(s[i + 1]))) {
            // A number, with digit separators (1'000) and exponents (1e+5).
            size_t j = i + 1;
            while (j < s.size() && (identChar(s[j]) || s[j] == '.' || s[j] == '\'' ||
                                    ((s[j] == '+' || s[j] == '-') && (s[j - 1] == 'e' || s[j - 1] == 'E' ||
                                                                      s[j - 1] == 'p' || s[j - 1] == 'P'))))
                ++j;
            out.push_back({Token::Punct, "0", line});
            advance(j);
        } else if (c == '"' || c == '\'') {
            size_t j = i + 1;
            std::string text;
            while (j < s.size() && s[j] != c && s[j] != '\n') {
                if (s[j] == '\\' && j + 1 < s.size()) text += s[j++];
                text += s[j++];
            }
            const int at = line;
            advance(j + 1);
            if (c == '"') {
                // Adjacent literals join into one, as the compiler joins them.
                if (!out.empty() && out.back().kind == Token::String)
                    out.back().text += text;
                else
                    out.push_back({Token::String, text, at});
            }
        } else if (kv::com::asciiIsSpace(c)) {
            advance(i + 1);
        } else {
            std::string p(1, c);
            if (i + 1 < s.size() && ((c == ':' && s[i + 1] == ':') || (c == '-' && s[i + 1] == '>'))) p += s[i + 1];
            out.push_back({Token::Punct, p, line});
            advance(i + p.size());
        }
    }
    return out;
}

const std::set<std::string> kParsers = {"atof", "strtod", "strtof", "strtold", "wcstod", "wcstof",
                                        "wcstold", "stod", "stof", "stold", "sscanf", "swscanf",
                                        "fscanf", "scanf", "vsscanf", "vfscanf", "vscanf"};
// Whole-number parsers do not follow the locale, but one on a stored real
// number reads "12.5" as 12: each use is looked at and allowed by name.
const std::set<std::string> kWholeParsers = {"strtol", "strtoll", "strtoul", "strtoull", "stoi", "stol", "stoll",
                                             "stoul", "stoull", "wcstol", "wcstoll", "wcstoul", "wcstoull"};
const std::set<std::string> kPrinters = {"printf", "fprintf", "sprintf", "snprintf", "vprintf",
                                         "vfprintf", "vsprintf", "vsnprintf", "asprintf", "vasprintf",
                                         "dprintf", "wprintf", "fwprintf", "swprintf"};
const std::set<std::string> kStreamFloat = {"setprecision", "fixed", "scientific", "hexfloat", "defaultfloat"};
// The members that scan() looks at.
const std::set<std::string> kMembers = {"as_double", "as_float", "precision"};

// A printf conversion of a floating-point value: %f, %.17g, %-8.3e, %La ...
bool hasFloatConversion(const std::string& format)
{
    static const std::regex conversion(R"(%[-+ #0']*(\d+|\*)?(\.(\d+|\*))?(hh|h|ll|l|L|q|j|z|t)?[fFeEgGaA])");
    std::string s = format;
    for (size_t p = s.find("%%"); p != std::string::npos; p = s.find("%%", p)) s.replace(p, 2, "");
    return std::regex_search(s, conversion);
}

struct Finding {
    int line;
    std::string name;
    const char* why;
};

constexpr const char* kReads = "reads numbers in the process locale: use kv::com::doubleFromChars";
constexpr const char* kWrites = "writes numbers in the process locale: use kv::com::doubleToChars";
constexpr const char* kOpaque =
    "formats with a format that is not a literal, so its numbers cannot be checked: build the text with "
    "kv::com::doubleToChars, or allow it with its reason";
constexpr const char* kWhole =
    "reads whole numbers only: a stored real number needs kv::com::doubleFromChars; when a whole number is meant, "
    "allow it with its reason";

// One identifier of a source text, with the tokens around it.
struct IdentifierUse {
    const std::vector<Token>& t;
    size_t k;
    const std::string& name() const { return t[k].text; }
    // Whether the token at `at` is that text and no string literal.
    bool is(size_t at, const char* text) const { return at < t.size() && t[at].kind != Token::String && t[at].text == text; }
    bool member() const { return k > 0 && (is(k - 1, ".") || is(k - 1, "->")); }
    bool call() const { return is(k + 1, "("); }
};

// What `judge` finds at each identifier of the source text.
template <class Judge>
std::vector<Finding> scanIdentifiers(std::string_view source, Judge judge)
{
    const std::vector<Token> t = tokenize(source);
    std::vector<Finding> found;
    for (size_t k = 0; k < t.size(); ++k)
        if (t[k].kind == Token::Identifier) judge(IdentifierUse{t, k}, found);
    return found;
}

// The locale-dependent number conversions in one source text.
std::vector<Finding> scan(std::string_view source)
{
    return scanIdentifiers(source, [](const IdentifierUse& u, std::vector<Finding>& found) {
        const std::vector<Token>& t = u.t;
        const size_t k = u.k;
        auto is = [&](size_t at, const char* text) { return u.is(at, text); };
        const std::string& name = u.name();
        const bool member = u.member();
        const bool call = u.call();
        const bool fromStd = k > 1 && is(k - 1, "::") && is(k - 2, "std");
        if (call && !member && kParsers.count(name)) {
            found.push_back({t[k].line, name, kReads});
        } else if (call && !member && kWholeParsers.count(name)) {
            found.push_back({t[k].line, name, kWhole});
        } else if (call && member && (name == "as_double" || name == "as_float")) {
            // pugixml converts with strtod.
            found.push_back({t[k].line, name, kReads});
        } else if (call && !member && kPrinters.count(name) && !(k > 1 && is(k - 1, "::") && is(k - 2, "QString"))) {
            // QString::asprintf formats in the C locale; the C library's printf does not.
            int depth = 0;
            bool literal = false, real = false;
            for (size_t j = k + 1; j < t.size(); ++j) {
                if (is(j, "(")) ++depth;
                if (is(j, ")") && --depth == 0) break;
                if (t[j].kind != Token::String) continue;
                literal = true;
                real = real || hasFloatConversion(t[j].text);
            }
            if (real || !literal) found.push_back({t[k].line, name, real ? kWrites : kOpaque});
        } else if ((fromStd && kStreamFloat.count(name)) || (member && call && name == "precision" && !is(k + 2, ")"))) {
            // Streams format with the global C++ locale they were made with.
            found.push_back({t[k].line, name, kWrites});
        }
    });
}

const std::set<std::string> kCaseFolders = {"tolower", "toupper", "towlower", "towupper", "strcasecmp",
                                            "strncasecmp", "strcasestr", "wcscasecmp", "wcsncasecmp",
                                            // GDAL's macros over strcasecmp
                                            "EQUAL", "EQUALN", "STARTS_WITH_CI"};
const std::set<std::string> kCharacterClasses = {"isalpha", "isalnum", "isdigit", "isxdigit", "isspace", "isblank",
                                                 "isupper", "islower", "ispunct", "isprint", "isgraph", "iscntrl"};
constexpr const char* kFolds =
    "folds case in the process locale (Turkish lowers 'I' to a dotless i): use kv::com::asciiLower, "
    "asciiEqualsNoCase, asciiLowered or asciiUppered";
constexpr const char* kClasses =
    "classifies characters in the process locale: use kv::com::asciiIsDigit, asciiIsAlpha, asciiIsAlnum or "
    "asciiIsSpace";

// The C library's case folding and character classes in one source text,
// called or passed on (::tolower); members of other classes are not them.
std::vector<Finding> scanCase(std::string_view source)
{
    return scanIdentifiers(source, [](const IdentifierUse& u, std::vector<Finding>& found) {
        const std::string& name = u.name();
        // A function of the C library may be passed on (::tolower); GDAL's are macros.
        const bool macro = name == "EQUAL" || name == "EQUALN" || name == "STARTS_WITH_CI";
        if (u.member() || !(u.call() || (!macro && u.k > 0 && u.is(u.k - 1, "::")))) return;
        if (kCaseFolders.count(name))
            found.push_back({u.t[u.k].line, name, kFolds});
        else if (kCharacterClasses.count(name))
            found.push_back({u.t[u.k].line, name, kClasses});
    });
}

// The names of what a scanner finds in the source text, in order.
std::vector<std::string> namesFound(std::vector<Finding> (*scanner)(std::string_view), std::string_view source)
{
    std::vector<std::string> names;
    for (const Finding& f : scanner(source)) names.push_back(f.name);
    return names;
}

TEST(LocaleFreeSources, TheScanFindsEveryKindOfConversion)
{
    struct Case {
        const char* source;
        std::vector<std::string> names;
    } cases[] = {
        {"double v = std::atof(text);", {"atof"}},
        {"x = strtod(p, &end); y = std::stod(s); n = std::strtol(p, nullptr, 10);", {"strtod", "stod", "strtol"}},
        {"sscanf(line, \"%d %d\", &a, &b);", {"sscanf"}},
        {"std::snprintf(buf, sizeof buf, \"%.17g\", v);", {"snprintf"}},
        {"snprintf(buf, n,\n  \"a=%\" \"f\", v);", {"snprintf"}},
        {"std::snprintf(buf, sizeof buf, \"0x%08X %d %s\", a, b, c);", {}},
        {"std::snprintf(buf, sizeof buf, \"100%% %s\", s);", {}},
        {"QString::asprintf(\"%f\", v);", {}},
        {"double d = node.attribute(\"x\").as_double();", {"as_double"}},
        {"s << std::setprecision(17) << std::fixed << v;", {"setprecision", "fixed"}},
        {"s.precision(17); s << v; int p = s.precision();", {"precision"}},
        {"std::vsnprintf(buf, sizeof buf, fmt, ap);", {"vsnprintf"}},
        {"// std::atof(text) would misread 0.5\n/* strtod( */ x = 1;", {}},
        {"const char* names[] = {\"atof(\", \"strtod(\"};", {}},
        {"auto r = R\"(atof(x) %f)\"; int big = 1'000'000; char c = '\\'';", {}},
        {"obj.strtod(x); p->atof(y);", {}},
        {"kv::com::doubleFromChars(text); QString::number(v);", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(namesFound(scan, c.source), c.names) << c.source;
    EXPECT_EQ(scan("int a;\n\nx = atof(s);").front().line, 3);
}

// Whether the text holds one of the names at all: a source without any has
// nothing to find and is not tokenized (most sources, and the sanitizers make
// tokenizing slow).
bool mentionsAny(std::string_view text, std::initializer_list<const std::set<std::string>*> names)
{
    for (const auto* set : names)
        for (const std::string& name : *set)
            if (text.find(name) != std::string_view::npos) return true;
    return false;
}

// Every finding of `scanner` in the sources that `allowed` does not name, and
// every entry of `allowed` that names nothing, one line each. `names` holds
// every name the scanner can find.
std::string unallowedFindings(std::vector<Finding> (*scanner)(std::string_view), std::span<const Allowed> allowed,
                              const char* helpers, std::initializer_list<const std::set<std::string>*> names)
{
    const fs::path root = kv::test::sourceDir();
    std::vector<bool> used(allowed.size(), false);
    std::ostringstream report;
    size_t files = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        if (it->is_directory()) {
            // Hidden folders and build trees (they hold generated code) are not sources.
            if (p.filename().string().front() == '.' || fs::exists(p / "CMakeCache.txt")) it.disable_recursion_pending();
            continue;
        }
        const std::string ext = p.extension().string();
        if (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".c" && ext != ".cc") continue;
        ++files;
        std::ifstream in(p, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!mentionsAny(text, names)) continue;
        const std::string rel = fs::relative(p, root).generic_string();
        for (const Finding& f : scanner(text)) {
            bool ok = false;
            for (size_t a = 0; a < allowed.size(); ++a)
                if (rel == allowed[a].path && f.name == allowed[a].name) ok = used[a] = true;
            if (!ok) report << rel << ":" << f.line << ": " << f.name << " " << f.why << " (" << helpers << ")\n";
        }
    }
    if (files <= 100) report << "the source folder looks empty: " << root << "\n";
    for (size_t a = 0; a < allowed.size(); ++a)
        if (!used[a]) report << allowed[a].path << ": allow-list entry for " << allowed[a].name << " is no longer needed\n";
    return report.str();
}

TEST(LocaleFreeSources, NoLocaleDependentNumberConversionOutsideTheAllowList)
{
    ASSERT_TRUE(fs::exists(fs::path(kv::test::sourceDir()) / "platform/com/NumberChars.h")) << kv::test::sourceDir();
    const std::string report = unallowedFindings(scan, kAllowed, "platform/com/NumberChars.h",
                                                  {&kParsers, &kWholeParsers, &kPrinters, &kStreamFloat, &kMembers});
    EXPECT_TRUE(report.empty()) << report;
}

TEST(LocaleFreeSources, TheCaseScanFindsFoldingAndCharacterClasses)
{
    struct Case {
        const char* source;
        std::vector<std::string> names;
    } cases[] = {
        {"c = std::tolower(static_cast<unsigned char>(c)); d = toupper(d);", {"tolower", "toupper"}},
        {"if (strcasecmp(a, b) == 0 || ::strncasecmp(a, b, 3) == 0) {}", {"strcasecmp", "strncasecmp"}},
        {"std::transform(n.begin(), n.end(), n.begin(), ::tolower);", {"tolower"}},
        {"if (std::isspace(static_cast<unsigned char>(c)) || isdigit(c) || std::isalpha(c)) {}",
         {"isspace", "isdigit", "isalpha"}},
        {"if (EQUAL(pszName, \"GTiff\") || STARTS_WITH_CI(p, \"PG:\")) {}", {"EQUAL", "STARTS_WITH_CI"}},
        {"auto w = towlower(c);", {"towlower"}},
        {"if (op == Op::EQUAL) {}", {}},
        {"QChar(c).toLower(); s.toUpper(); text.compare(o, Qt::CaseInsensitive); q.isDigit();", {}},
        {"kv::com::asciiLower(c); kv::com::asciiEqualsNoCase(a, b); kv::com::asciiIsSpace(c);", {}},
        {"// std::tolower(c) lowers 'I' to a dotless i\nconst char* s = \"strcasecmp(\";", {}},
        {"obj.tolower(x); p->isdigit(y);", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(namesFound(scanCase, c.source), c.names) << c.source;
    EXPECT_EQ(scanCase("int a;\n\nx = std::toupper(c);").front().line, 3);
}

TEST(LocaleFreeSources, NoLocaleDependentCaseFoldingOrCharacterClassOutsideTheAllowList)
{
    ASSERT_TRUE(fs::exists(fs::path(kv::test::sourceDir()) / "platform/com/AsciiChars.h")) << kv::test::sourceDir();
    const std::string report = unallowedFindings(scanCase, kCaseAllowed, "platform/com/AsciiChars.h",
                                                  {&kCaseFolders, &kCharacterClasses});
    EXPECT_TRUE(report.empty()) << report;
}

}  // namespace
