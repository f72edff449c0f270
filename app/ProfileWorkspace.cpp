#include "app/ProfileWorkspace.h"

#include <string>
#include <vector>

#include "app/AppStrings.h"
#include "app/BarButtons.h"
#include "app/BarRegistryKeys.h"
#include "app/CMainFrame.h"
#include "common/xml/Base64.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNodes.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryKey.h"
#include "platform/storage/ArchiveError.h"
#include "resources/ids/Ids.h"

namespace {

const char* const kLayoutKey = "FrameLayout";

// Every stored bar's buttons must read before anything is applied, so a
// damaged state changes no bar.
void checkButtons(XmlNode parent, const char* barName)
{
    for (XmlNode bar = parent.child(barName); bar; bar = bar.next_sibling(barName)) {
        const XmlNode buttons = bar.child("Buttons");
        if (!buttons) continue;
        const std::vector<uint8_t> bytes = kv::xml::base64Decode(GetXmlNodeTextString(buttons));
        if (bytes.empty()) continue;
        CheckBarButtons(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    }
}

}  // namespace

void WriteProfileWorkspace(CMainFrame& frame, kv::registry::Key& key)
{
    if (!key) return;
    XmlDocumentPtr doc = CreateXmlDocumentWithRoot("Template");
    frame.SaveWorkspaceState(GetDocumentElement(doc), false, true);
    const std::string text = SaveXmlDocumentToText(doc, false);
    key.setBinary(kProfileWorkspaceValue, std::vector<uint8_t>(text.begin(), text.end()));
}

bool ReadProfileWorkspace(CMainFrame& frame, QString* error)
{
    using namespace kv::registry;
    const Key key = Key::open(HKEY_CURRENT_USER, WorkspaceSectionPrefix() + kLayoutKey);
    const auto stored = key ? key.getBinary(kProfileWorkspaceValue) : std::nullopt;
    if (!stored || stored->empty()) return true;
    const auto fail = [&](const QString& why) {
        if (error)
            *error = kv::app::LoadAppString(kv::ids::IDS_KEPT_CUSTOMIZATION_UNREADABLE)
                         .arg(QString::fromStdString(hiveFile(HKEY_CURRENT_USER)),
                              QString::fromStdString(WorkspaceSectionPrefix() + kLayoutKey),
                              QString::fromLatin1(kProfileWorkspaceValue), why);
        return false;
    };
    XmlDocumentPtr doc = CreateXmlDocument();
    std::string why;
    if (!LoadXmlText(doc, std::string_view(reinterpret_cast<const char*>(stored->data()), stored->size()), &why))
        return fail(QString::fromStdString(why));
    XmlNode root = GetDocumentElement(doc);
    if (GetXmlNodeBaseName(root).value_or(std::string()) != "Template")
        return fail(QStringLiteral("The root element is not \"Template\"."));
    try {
        checkButtons(root.child("Menus"), "Menu");
        checkButtons(root.child("Toolbars"), "Toolbar");
    } catch (const kv::storage::ArchiveError& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    frame.LoadWorkspaceState(root, true);
    frame.RebuildCustomButtons();
    if (!frame.ApplyToolbarParameters(false)) frame.RecalcLayout();
    return true;
}
