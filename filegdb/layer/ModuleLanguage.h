#pragma once
// The library's language package: a file named after the library with the
// ending ".xml" beside it lists, per language identifier, a translation file
// (relative to the library's folder, appended as it stands). The language is
// the program's, unless the library's own setting "Custom\language" names
// another. Once a package is loaded it stays until the library unloads; a
// lookup that finds none is repeated on the next use.
//   <Package><LanguagePackage>
//     <Language ResourceXML="KvFileGDB_cht.xml"><Identifier>0x404</Identifier></Language>
//   </LanguagePackage></Package>
// The translation files are the program's (<Translation><String id=...>).
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

class QWidget;

namespace kv::filegdb {

// Texts of the library, by string identifier.
enum GdbStringId : uint32_t {
    kGdbStrLibrary = 100,
    kGdbStrDomains = 101,
    kGdbStrDomainName = 102,
    kGdbStrDescription = 103,
    kGdbStrName = 104,
    kGdbStrCode = 105,
    kGdbStrCodedValues = 106,
    kGdbStrDomainProperties = 107,
};
inline constexpr uint32_t kGdbDomainsDialogId = 106;

struct ModuleLanguageSetup {
    std::string folder;  // the library's folder, with its trailing "/"
    std::string name;    // the library's file name without its ending
    int32_t programLanguage = 1033;
    std::optional<int32_t> overrideLanguage;
};

class ModuleLanguage {
public:
    static ModuleLanguage& instance();
    // The setup of the library as installed: its own path, the language the
    // program reports, the library's setting.
    static ModuleLanguageSetup installedSetup(int32_t programLanguage);

    // True when a package is loaded (now or before).
    bool load(const ModuleLanguageSetup& setup);
    // The translation, else the library's own text.
    QString text(uint32_t id, const ModuleLanguageSetup& setup);
    // Sets the translated caption and control texts (by object name
    // "control<id>") of a dialog of the library.
    void translateDialog(QWidget* dialog, uint32_t dialogId, const ModuleLanguageSetup& setup);
    // What unloading the library does (and tests between cases).
    void unload();

    static QString ownText(uint32_t id);

private:
    bool loaded_ = false;
    std::map<uint32_t, std::string> strings_;
    std::string caption_;
    std::map<uint32_t, std::string> controls_;
};

}  // namespace kv::filegdb
