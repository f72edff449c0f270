// The user settings of the profile section "Custom": read once at start-up,
// written back when the frame saves its workspace state.
#include <QFile>
#include <QLocale>

#include "app/AppStrings.h"
#include "app/BarRegistryKeys.h"
#include "app/CKestrava3App.h"
#include "common/text/TextFile.h"
#include "common/text/UserSecret.h"
#include "common/xml/XmlConvert.h"
#include "common/xml/XmlDocument.h"
#include "platform/com/NumberChars.h"
#include "platform/registry/RegistryKey.h"

using kv::registry::HKEY_CURRENT_USER;
using kv::registry::Key;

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

class SettingsReader {
public:
    SettingsReader(CKestrava3App& app) : app_(app), key_(Key::open(HKEY_CURRENT_USER, kCustom)) {}

    int integer(const char* name, int def)
    {
        if (!key_ || !key_.hasValue(name)) return def;
        if (auto v = key_.getDword(name)) return int(*v);
        app_.note(QStringLiteral("Setting \"%1\" is not a number; the default %2 is used.").arg(name).arg(def));
        return def;
    }
    QString text(const char* name, const QString& def)
    {
        if (!key_ || !key_.hasValue(name)) return def;
        if (auto v = key_.getString(name)) return QString::fromStdString(*v);
        app_.note(QStringLiteral("Setting \"%1\" is not a text; the default is used.").arg(name));
        return def;
    }

private:
    CKestrava3App& app_;
    Key key_;
};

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
    SettingsReader r(*this);
    selectiontype = r.integer("selectiontype", 6);
    selectiontolerance = r.integer("selectiontolerance", 3);
    showsplash = r.integer("showsplash", 1);
    newlyvisible = r.integer("newlyvisible", 1);
    upzoomout = r.integer("upzoomout", 1);
    zoommapcenter = r.integer("zoommapcenter", 0);
    antialiasing = r.integer("antialiasing", 1);
    loadtemplate = r.integer("loadtemplate", 1);
    templatename = r.text("templatename", QStringLiteral("Default"));
    attrafteredit = r.integer("attrafteredit", 0);
    sizingwhenmovevertex = r.integer("sizingwhenmovevertex", 0);
    decimalplace = r.integer("decimalplace", 4);
    pyramidask = r.integer("pyramidask", 2);
    resizeview = r.integer("resizeview", 0);
    scaledecimalplace = r.integer("scaledecimalplace", 3);
    showsnaptip = r.integer("showsnaptip", 1);
    snaptoediting = r.integer("snaptoediting", 0);
    snapunit = r.integer("snapunit", 0);
    // The leading number of the text, point as decimal sign; 0 for text that is not one.
    snaptolerance = kv::com::leadingDoubleFromChars(r.text("snaptolerance", QStringLiteral("7")).toStdString());
    language = uint16_t(r.integer("language", DefaultLanguageId()) & 0xFFFF);
    tablesysfont = r.integer("tablesysfont", 1);
    tablefont = r.text("tablefont", kv::app::LoadAppString(34143));
    tableCodePage = r.integer("tableCodePage", 0);
    tablefontsize = r.integer("tablefontsize", 12);
    tableselcolor = uint32_t(r.integer("tableselcolor", 0xFFFF));
    tabletextcolor = uint32_t(r.integer("tabletextcolor", 0));
    tablehighlightcolor = uint32_t(r.integer("tablehighlightcolor", 65362));
    conectionAccount = r.text("conectionAccount", {});
    const QString stored = r.text("conectionPassword", {});
    if (auto plain = kv::text::unprotectUserSecret(stored)) {
        conectionPassword = *plain;
    } else {
        conectionPassword.clear();
        note(QStringLiteral("The stored connection password cannot be read on this account; it was cleared."));
    }
    tocsysfont = r.integer("tocsysfont", 1);
    tocfont = r.text("tocfont", kv::app::LoadAppString(34143));
    tocfontsize = r.integer("tocfontsize", 12);
    filllegendpath = r.text("filllegendpath", {});
    linelegendpath = r.text("linelegendpath", {});
    if (filllegendpath.isEmpty()) filllegendpath = kv::app::LoadAppString(103);
    if (linelegendpath.isEmpty()) linelegendpath = kv::app::LoadAppString(104);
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
    auto i = [&](const char* n, int v) { key.setDword(n, uint32_t(v)); };
    auto s = [&](const char* n, const QString& v) { key.setString(n, v.toStdString()); };
    i("selectiontype", selectiontype);
    i("selectiontolerance", selectiontolerance);
    i("showsplash", showsplash);
    i("newlyvisible", newlyvisible);
    i("upzoomout", upzoomout);
    i("zoommapcenter", zoommapcenter);
    i("antialiasing", antialiasing);
    i("loadtemplate", loadtemplate);
    s("templatename", templatename);
    i("attrafteredit", attrafteredit);
    i("sizingwhenmovevertex", sizingwhenmovevertex);
    i("decimalplace", decimalplace);
    i("pyramidask", pyramidask);
    i("resizeview", resizeview);
    i("scaledecimalplace", scaledecimalplace);
    i("showsnaptip", showsnaptip);
    i("snaptoediting", snaptoediting);
    i("snapunit", snapunit);
    s("snaptolerance", QString::asprintf("%f", snaptolerance));
    i("language", language);
    i("tablesysfont", tablesysfont);
    s("tablefont", tablefont);
    i("tableCodePage", tableCodePage);
    i("tablefontsize", tablefontsize);
    i("tableselcolor", int(tableselcolor));
    i("tabletextcolor", int(tabletextcolor));
    i("tablehighlightcolor", int(tablehighlightcolor));
    s("conectionAccount", conectionAccount);
    {
        // A password that cannot be protected is never written in the clear; the stored value stays.
        const QString stored = kv::text::protectUserSecret(conectionPassword);
        if (conectionPassword.isEmpty() || !stored.isEmpty())
            s("conectionPassword", stored);
        else
            note(QStringLiteral("The connection password could not be protected; the stored one was kept."));
    }
    i("tocsysfont", tocsysfont);
    s("tocfont", tocfont);
    i("tocfontsize", tocfontsize);
    s("filllegendpath", filllegendpath);
    s("linelegendpath", linelegendpath);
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
