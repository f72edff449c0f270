// The expanded state of the map contents kept in the document: building a
// row expands everything below it, so the collapsed rows are recorded (by map
// number, position and layer key) and collapsed again after a rebuild.
#include "common/xml/XmlConvert.h"
#include "common/xml/XmlNodes.h"
#include "panes/CKvMapContent.h"

using kv::com::ComPtr;
using namespace kv::panes;

namespace {
// For a map the second number is its expanded flag, for any other row its position: map 0,
// collapsed and named Roads, gives 0_0_Roads. The text is filled in last, so a percent sign in a
// name is not taken for a place marker.
QString entryText(int mapNumber, int second, const std::string& text)
{
    return QStringLiteral("%1_%2_%3").arg(mapNumber).arg(second).arg(QString::fromStdString(text));
}

std::string mapName(IUnknown* object)
{
    auto map = kv::com::query<IMapProperties>(object);
    return map ? map->name() : std::string();
}

std::string layerKey(IUnknown* object)
{
    auto layer = kv::com::query<IMapLayer>(object);
    return layer ? layer->name() : std::string();
}
}  // namespace

void CKvMapContent::SerializeCollapseState(pugi::xml_node element, bool loading)
{
    if (!element) return;
    if (!loading) {
        SaveRestoreCollapseState(true, element);
        return;
    }
    // Loading only fills the lists; rows collapse once SaveRestoreCollapseState runs with save
    // off, which needs the tree to hold its rows. Without a CollapseName2 element the names are
    // read as the old format, which has no numbers in front.
    pugi::xml_node first = element.child("CollapseName2");
    oldFormat_ = !first;
    const char* name = first ? "CollapseName2" : "CollapseName";
    for (pugi::xml_node n = element.child(name); n; n = n.next_sibling(name))
        collapseNames_ << QString::fromUtf8(n.text().get());
    collapseLayers_ = TextToBool(element.attribute("CollapseLayers").value(), false);
}

void CKvMapContent::SaveRestoreCollapseState(bool save, pugi::xml_node element)
{
    if (save) {
        oldFormat_ = false;
        collapseNames_.clear();
        collapseLayers_ = false;
        int mapNumber = -1, position = 0;
        ForEachTreeItem(this, nullptr, [&](QTreeWidgetItem* item) {
            ComPtr<IUnknown> o = GetItemMapOrLayer(item);
            QString entry;
            if (o && IsMapObject(o.get())) {
                ++mapNumber;
                position = 0;
                entry = entryText(mapNumber, item->isExpanded() ? 1 : 0, mapName(o.get()));
            } else if (o && !item->isExpanded() && item->childCount() > 0) {
                // A map row holds position 0, so the first row below it gets 1. Rows met before
                // any map count as map 0.
                entry = entryText(std::max(mapNumber, 0), position, layerKey(o.get()));
            }
            if (!entry.isEmpty()) {
                collapseNames_ << entry;
                if (element) AppendChildElement(element, "CollapseName2").text().set(entry.toUtf8().constData());
            }
            // Rows that record nothing count too, because restoring counts the same way; skipping
            // them here would shift the positions of later rows.
            ++position;
        });
        return;
    }
    if (collapseNames_.isEmpty() && !collapseLayers_) return;
    SuspendRedraw();
    int mapNumber = -1, position = 0;
    bool first = true;
    ForEachTreeItem(this, nullptr, [&](QTreeWidgetItem* item) {
        ComPtr<IUnknown> o = GetItemMapOrLayer(item);
        // Old entries are bare layer names, so layers sharing a name collapse together, and the
        // first row follows collapseLayers_ alone.
        if (oldFormat_) {
            if (first) {
                if (collapseLayers_) item->setExpanded(false);
            } else if (o && IsLayerObject(o.get()) && collapseNames_.contains(QString::fromStdString(layerKey(o.get())))) {
                item->setExpanded(false);
            }
        } else if (o && IsMapObject(o.get())) {
            ++mapNumber;
            position = 0;
            // Only the form with flag 0 is looked up, so a map saved as expanded stays as it is.
            if (collapseNames_.contains(entryText(mapNumber, 0, mapName(o.get())))) item->setExpanded(false);
        } else if (o) {
            if (collapseNames_.contains(entryText(std::max(mapNumber, 0), position, layerKey(o.get()))))
                item->setExpanded(false);
        }
        first = false;
        ++position;
    });
    // The state is used up by one restore; a further rebuild needs a new save or load.
    collapseNames_.clear();
    collapseLayers_ = false;
    ReleaseRedraw();
}
