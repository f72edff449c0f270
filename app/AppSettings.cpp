// The user settings of the profile section "Custom": read once at start-up,
// written back when the frame saves its workspace state.
#include <QFile>
#include <QLocale>

#include "app/AppStrings.h"
#include "app/BarRegistryKeys.h"
#include "app/CKestrava3App.h"
#include "common/text/TextFile.h"
#include "common/xml/XmlConvert.h"
#include "common/xml/XmlDocument.h"
#include "platform/registry/RegistryKey.h"
#include "resources/ids/Ids.h"

using kv::registry::HKEY_CURRENT_USER;
using kv::registry::Key;
using namespace kv::ids;

namespace {

const std::string kCustom = std::string(kProfileKey) + "\\Custom";

// Windows language identifiers of the common system locales.
uint16_t systemLanguageId()
{
    switch (QLocale::system().language()) {
    case QLocale::German: return 1031;
    case QLocale::French: return 1036;
    case QLocale::Japanese: return 1041;
    case QLocale::Chinese:
        return QLocale::system().script() == QLocale::TraditionalChineseScript ? 1028 : 2052;
    default: return 1033;
    }
}

}  // namespace

uint16_t CKestrava3App::DefaultLanguageId() const
{
    uint16_t id = systemLanguageId();
    const QString path = GetAppFolder() + QStringLiteral("Kestrava.xml");
    auto doc = CreateXmlDocument();
    if (!QFile::exists(path) || !LoadXmlFile(doc, path.toStdString())) return id;
    const pugi::xml_node pkg = GetDocumentElement(doc).child("LanguagePackage");
    const pugi::xml_attribute def = pkg.attribute("DefaultId");
    if (def && def.value()[0] != '\0') id = uint16_t(TextToInt(def.value(), id) & 0xFFFF);
    return id;
}

void CKestrava3App::LoadCustomSettings()
{
    // Missing and unreadable values keep the defaults: the table's, and the
    // ones that depend on the installation.
    static_cast<CustomSettings&>(*this) = CustomSettings();
    language = DefaultLanguageId();
    tablefont = tocfont = kv::app::LoadAppString(IDS_TAHOMA);
    loadCustomSettings(Key::open(HKEY_CURRENT_USER, kCustom), *this, [this](const QString& text) { note(text); });
    if (filllegendpath.isEmpty()) filllegendpath = kv::app::LoadAppString(IDS_FILL_LEGEND_PATCH);
    if (linelegendpath.isEmpty()) linelegendpath = kv::app::LoadAppString(IDS_LINE_LEGEND_PATCH);
    // The coordinate converter of the status-bar readout belongs to the
    // geometry engine; the status bar makes its own when it shows coordinates.
}

void CKestrava3App::SaveCustomSettings()
{
    Key key = Key::create(HKEY_CURRENT_USER, kCustom);
    if (!key) {
        note(QStringLiteral("The settings could not be written to the profile."));
        return;
    }
    saveCustomSettings(key, *this, [this](const QString& text) { note(text); });
    key.flush();
    DeleteToolbarRegistryKeys();
}

QString CKestrava3App::GetAppTitleText() const
{
    const QString path = GetAppFolder() + QStringLiteral("AppName.txt");
    if (!QFile::exists(path)) return {};
    CTextFileRead file(path);
    QString line;
    if (!file.IsOpen() || !file.ReadLine(line)) return {};
    return line.trimmed();
}
