/*
 * Gives the library's texts in the wanted language and falls back on its built-in English ones. A
 * text lookup or a dialog translation first goes through load, which finds the language's entry in
 * the package, reads the translation file it names and keeps the texts in memory. Later calls use
 * that copy until unload empties it. The setup passed with each call says where to look and which
 * language to take.
 */
#include "filegdb/layer/ModuleLanguage.h"

#include <QFileInfo>
#include <QWidget>
#include <pugixml.hpp>

#include "platform/com/NumberChars.h"
#include "platform/com/ServerExports.h"
#include "platform/registry/RegistryKey.h"
#include "platform/registry/SettingsKeys.h"

namespace kv::filegdb {

namespace {

// "0x"/"#" hexadecimal, a leading 0 octal, else decimal; empty is 0; -1 when unreadable.
int32_t languageNumber(std::string text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(0, 1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    if (text.empty()) return 0;
    int base = 10;
    // A bare "0x" is too short for this branch: it falls through to octal, where the x is no digit
    // and the result is -1.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.erase(0, 2);
    } else if (text.size() > 1 && text[0] == '#') {
        base = 16;
        text.erase(0, 1);
    } else if (text.size() > 1 && text[0] == '0') {
        base = 8;
    }
    int32_t value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
        if (digit >= base) return -1;
        // "0x404" runs 4, then 4 * 16 + 0 = 64, then 64 * 16 + 4 = 1028.
        value = value * base + digit;
        // Checked after each digit, so value is at most 0xFFFFF before the next step and value *
        // 16 + 15 cannot overflow an int32_t.
        if (value > 0xFFFFF) return -1;
    }
    return value;
}

}  // namespace

ModuleLanguage& ModuleLanguage::instance()
{
    static ModuleLanguage language;
    return language;
}

ModuleLanguageSetup ModuleLanguage::installedSetup(int32_t programLanguage)
{
    ModuleLanguageSetup setup;
    const QFileInfo self(QString::fromStdString(kv::com::server::modulePath()));
    setup.folder = self.absolutePath().toStdString() + "/";
    setup.name = self.completeBaseName().toStdString();
    setup.programLanguage = programLanguage;
    using namespace kv::registry;
    // A missing key or value leaves overrideLanguage unset and the program's language in force; a
    // stored 0 still counts as an override.
    if (Key key = Key::open(HKEY_CURRENT_USER, kv::registry::keys::kFileGdbCustom))
        if (auto v = key.getDword("language")) setup.overrideLanguage = int32_t(*v & 0xFFFF);
    return setup;
}

QString ModuleLanguage::ownText(uint32_t id)
{
    switch (id) {
    case kGdbStrLibrary: return QStringLiteral("KvFileGDB");
    case kGdbStrDomains: return QStringLiteral("Domains");
    case kGdbStrDomainName: return QStringLiteral("Domain Name");
    case kGdbStrDescription: return QStringLiteral("Description");
    case kGdbStrName: return QStringLiteral("Name");
    case kGdbStrCode: return QStringLiteral("Code");
    case kGdbStrCodedValues: return QStringLiteral("Coded Values:");
    case kGdbStrDomainProperties: return QStringLiteral("Domain Properties:");
    default: return {};
    }
}

bool ModuleLanguage::load(const ModuleLanguageSetup& setup)
{
    // From here on the setup is ignored: another language or folder takes effect after unload.
    if (loaded_) return true;
    // Within 0 to 0xFFFF after the mask, so an unreadable identifier, which gives -1, matches no
    // language.
    const int32_t language = (setup.overrideLanguage ? *setup.overrideLanguage : setup.programLanguage) & 0xFFFF;
    pugi::xml_document package;
    if (!package.load_file((setup.folder + setup.name + ".xml").c_str())) return false;
    for (pugi::xml_node l : package.document_element().child("LanguagePackage").children("Language")) {
        const pugi::xml_node id = l.child("Identifier");
        if (!id || languageNumber(id.text().as_string()) != language) continue;
        const pugi::xml_attribute file = l.attribute("ResourceXML");
        if (!file) continue;
        // Appended as it stands: a value may name a file in a sub-folder.
        std::string path = setup.folder + file.value();
        for (char& c : path)
            if (c == '\\') c = '/';
        // A missing file does not end the search: a later entry for the same language can still
        // serve.
        if (!QFileInfo::exists(QString::fromStdString(path))) continue;
        pugi::xml_document translation;
        // A translation that cannot be read counts as no package.
        if (!translation.load_file(path.c_str()) || !translation.child("Translation")) return false;
        // An id that occurs twice keeps its last text.
        for (pugi::xml_node s : translation.child("Translation").children("String"))
            strings_[s.attribute("id").as_uint()] = s.text().as_string();
        for (pugi::xml_node d : translation.child("Translation").children("Dialog")) {
            if (d.attribute("id").as_uint() != kGdbDomainsDialogId) continue;
            caption_ = d.attribute("caption").as_string();
            for (pugi::xml_node c : d.children("Control")) controls_[c.attribute("id").as_uint()] = c.attribute("text").as_string();
        }
        loaded_ = true;
        return true;
    }
    return false;
}

QString ModuleLanguage::text(uint32_t id, const ModuleLanguageSetup& setup)
{
    if (load(setup)) {
        // A text the translation lacks stays the library's own.
        auto it = strings_.find(id);
        if (it != strings_.end() && !it->second.empty()) return QString::fromStdString(it->second);
    }
    return ownText(id);
}

void ModuleLanguage::translateDialog(QWidget* dialog, uint32_t dialogId, const ModuleLanguageSetup& setup)
{
    // load comes last in the test, so a call for another dialog reads no file.
    if (!dialog || dialogId != kGdbDomainsDialogId || !load(setup)) return;
    if (!caption_.empty()) dialog->setWindowTitle(QString::fromStdString(caption_));
    for (const auto& [id, text] : controls_)
        if (auto* w = dialog->findChild<QWidget*>(QStringLiteral("control%1").arg(id)))
            w->setProperty("text", QString::fromStdString(text));
}

void ModuleLanguage::unload()
{
    // The texts go along with the flag; otherwise the next load would add to them and texts of the
    // former language could remain.
    loaded_ = false;
    strings_.clear();
    caption_.clear();
    controls_.clear();
}

}  // namespace kv::filegdb
