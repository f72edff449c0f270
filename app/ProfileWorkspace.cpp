/*
 * Saves and restores bar buttons through the current user's registry, one binary value per bar.
 * Writing and reading both walk the list from ownBars and build the key with KeptBarKey, so a bar
 * finds its buttons again only while its id stays the same between runs.
 */
#include "app/ProfileWorkspace.h"

#include <QStringList>
#include <QToolBar>
#include <string>
#include <utility>
#include <vector>

#include "app/AppStrings.h"
#include "app/BarButtons.h"
#include "app/BarRegistryKeys.h"
#include "app/CKvDToolBar.h"
#include "app/FrameBars.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryKey.h"
#include "platform/storage/ArchiveError.h"
#include "resources/ids/Ids.h"

namespace {

// The program's own bars with their ids: the menu bar, then the built-in toolbars.
std::vector<std::pair<int, QWidget*>> ownBars(FrameBars& frameBars)
{
    std::vector<std::pair<int, QWidget*>> bars;
    if (frameBars.menuBar()) bars.emplace_back(kMenuBarStateId, frameBars.menuBar());
    for (CKvDToolBar* t : frameBars.builtIn()) bars.emplace_back(t->resourceId(), t);
    return bars;
}

}  // namespace

std::string KeptBarKey(int barId) { return WorkspaceSectionPrefix() + "BCGToolBar-" + std::to_string(barId); }

void WriteProfileWorkspace(FrameBars& bars)
{
    using namespace kv::registry;
    for (const auto& [id, bar] : ownBars(bars)) {
        const QByteArray bytes = WriteBarButtons(bar);
        // A bar whose key cannot be created is passed over and the loop goes on to the next.
        if (Key key = Key::create(HKEY_CURRENT_USER, KeptBarKey(id)))
            key.setBinary(kKeptBarButtonsValue, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
}

bool ReadProfileWorkspace(FrameBars& bars, QString* error)
{
    using namespace kv::registry;
    QStringList failures;
    bool applied = false;
    for (const auto& [id, bar] : ownBars(bars)) {
        const Key key = Key::open(HKEY_CURRENT_USER, KeptBarKey(id));
        const auto stored = key ? key.getBinary(kKeptBarButtonsValue) : std::nullopt;
        // A missing key, a missing value and an empty value all count as nothing kept: the bar is
        // not touched and no failure is recorded.
        if (!stored || stored->empty()) continue;
        // The try block sits inside the loop so that one unreadable bar does not keep the later
        // ones from being read. Only ArchiveError is turned into a message; another exception
        // would leave the function.
        try {
            ReadBarButtons(bar, QByteArray(reinterpret_cast<const char*>(stored->data()), qsizetype(stored->size())),
                           bars.router());
            applied = true;
        } catch (const kv::storage::ArchiveError& e) {
            failures << kv::app::LoadAppString(kv::ids::IDS_KEPT_CUSTOMIZATION_UNREADABLE)
                            .arg(QString::fromStdString(hiveFile(HKEY_CURRENT_USER)), QString::fromStdString(KeptBarKey(id)),
                                 QString::fromLatin1(kKeptBarButtonsValue), QString::fromUtf8(e.what()));
        }
    }
    // Runs once after the loop, and also when some bars failed, provided at least one was read.
    if (applied) bars.rebuildCustomButtons();
    // Holds one message per failed bar, separated by line breaks; without failures it clears
    // whatever text the caller passed in.
    if (error) *error = failures.join(QLatin1Char('\n'));
    return failures.isEmpty();
}
