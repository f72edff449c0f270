// The language package: the catalogue "Kestrava.xml" beside the program
// names, per language id, a translation file and the pack's resource module.
#include <QFile>

#include "app/CKestrava3App.h"
#include "app/CLanguageLocalizer.h"
#include "common/strings/Localizer.h"
#include "common/xml/XmlConvert.h"
#include "common/xml/XmlDocument.h"
#include "platform/com/ComError.h"

namespace {

// A translation object loaded from path, or empty (with a note) when the file
// cannot be read: the program then keeps its own texts.
kv::com::ComPtr<ILocalizer> loadTranslation(CKestrava3App& app, const QString& path)
{
    auto loc = kv::com::make<CLanguageLocalizer>();
    try {
        loc->Load(path.toStdString());
    } catch (const kv::com::ComError& e) {
        app.note(QStringLiteral("Language file ignored: %1").arg(QString::fromStdString(e.text())));
        return {};
    }
    return kv::com::ComPtr<ILocalizer>(loc.get());
}

}  // namespace

bool CKestrava3App::LoadLanguagePackage()
{
    const QString folder = GetAppFolder();
    const QString path = folder + QStringLiteral("Kestrava.xml");
    auto doc = CreateXmlDocument();
    std::string error;
    if (!QFile::exists(path) || !LoadXmlFile(doc, path.toStdString(), &error)) {
        if (QFile::exists(path))
            note(QStringLiteral("Language catalogue ignored: %1").arg(QString::fromStdString(error)));
        return false;
    }
    const pugi::xml_node pkg = GetDocumentElement(doc).child("LanguagePackage");
    if (!pkg) {
        note(QStringLiteral("Language catalogue has no LanguagePackage; the program's own texts are used."));
        return false;
    }
    localizer_ = nullptr;
    kv::com::ComPtr<ILocalizer> english;
    bool englishTried = false;
    for (pugi::xml_node lang : pkg.children("Language")) {
        const pugi::xml_node idNode = lang.child("Identifier");
        if (!idNode) continue;  // no translation id: skip the element
        const int id = TextToInt(idNode.text().as_string(), -1);
        const QString file = folder + QString::fromUtf8(lang.attribute("ResourceXML").as_string());
        if (id == language) {
            if (id == 1033 && englishTried)
                localizer_ = english;
            else
                localizer_ = loadTranslation(*this, file);
            break;
        }
        if (id == 1033 && !englishTried) {
            englishTried = true;
            english = loadTranslation(*this, file);
        }
    }
    if (!localizer_) localizer_ = english;
    SetLocalizer(localizer_);

    for (pugi::xml_node lang : pkg.children("Language")) {
        const pugi::xml_attribute a = lang.attribute("Identifier");
        if (!a) continue;
        if (TextToInt(a.value(), -1) == language) {
            uiPackModule_ = QString::fromUtf8(lang.attribute("BCGResourceModule").as_string());
            break;
        }
    }
    // The pack's translated resources are part of the translation file here;
    // the module name is kept for diagnostics only.
    return true;
}
