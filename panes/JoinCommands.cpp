// Joins and relates of the marked feature layer in the map contents: one made
// with the join dialog, one removed from the Remove list, or all removed. The
// layer shows the joined result; a relate marks the document modified.
#include <QStringList>

#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/sources/IJoins.h"
#include "engine/sources/Join.h"
#include "engine/sources/Relate.h"
#include "panes/JoinCommands.h"
#include "panes/MapContentsSite.h"
#include "panes/RelateCommands.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {
constexpr int kMaxJoins = 100;
constexpr int kMaxRelates = 100;

// The layer's joins when the marked row is a feature layer that has them.
ComPtr<ILayerJoins> joinsOf(IUnknown* item)
{
    // Both interfaces must be there: a row that has joins but is no feature layer gives null,
    // which JoinCommandEnabled reads as disabled.
    return kv::com::query<IFeatureLayer>(item) ? kv::com::query<ILayerJoins>(item) : ComPtr<ILayerJoins>();
}

// The same gate as joinsOf, for relates.
ComPtr<ILayerRelates> relatesOf(IUnknown* item)
{
    return kv::com::query<IFeatureLayer>(item) ? kv::com::query<ILayerRelates>(item) : ComPtr<ILayerRelates>();
}

// The layer shows its class with the joins as they are now.
void applyJoins(IUnknown* item, ILayerJoins* joins)
{
    auto layer = kv::com::query<IFeatureLayer>(item);
    // The layer is used without a null check because joins came from joinsOf, which gives them
    // only for a feature layer. Call this after the joins have changed, not before.
    layer->setFeatureClass(kv::com::query<IFeatureClass>(joins->joinedResult().get()).get());
}
}  // namespace

namespace kv::panes {

bool JoinCommandEnabled(const MapContentsSite& site, int id, bool& known)
{
    // Each join of the Remove list has its own id: ID_LAYER_REMOVE_JOIN_FIRST + 2 stands for the
    // third join, and + 99 is the last id of the range.
    const bool one = id >= ID_LAYER_REMOVE_JOIN_FIRST && id < ID_LAYER_REMOVE_JOIN_FIRST + kMaxJoins;
    // Set before the marked row is looked at, so false with known true means a join command that
    // is disabled, and false with known false means a command of somebody else.
    known = id == ID_LAYER_CREATE_JOIN || id == ID_LAYER_REMOVE_ALL_JOINS || one;
    if (!known) return false;
    auto joins = joinsOf(site.markedObject().get());
    if (!joins) return false;
    if (id == ID_LAYER_CREATE_JOIN) return true;
    // With three joins, FIRST + 2 is enabled and FIRST + 3 is not.
    return one ? id - ID_LAYER_REMOVE_JOIN_FIRST < joins->joinCount() : joins->joinCount() > 0;
}

bool RunJoinCommand(MapContentsSite& site, int id)
{
    bool known = false;
    // Beyond refusing a disabled command, this guarantees that joins below is not null and that a
    // Remove entry's index lies inside the list.
    if (!JoinCommandEnabled(site, id, known)) return false;
    ComPtr<IUnknown> item = site.markedObject();
    auto joins = joinsOf(item.get());
    if (id == ID_LAYER_CREATE_JOIN) {
        auto layer = item.query<IFeatureLayer>();
        // Taken only while no source is set: applyJoins later gives the layer the joined class,
        // and that must not become the source of the next join.
        if (!joins->joinSource()) joins->setJoinSource(layer->featureClass().get());
        auto builder = kv::com::make<kv::engine::Join>();
        ComPtr<IJoin> join = builder->build(layer.get(), nullptr);
        // When no join comes back, applyJoins is skipped and false tells the caller that the
        // fields are unchanged.
        if (!join) return false;
        joins->addJoin(join.get());
    } else if (id == ID_LAYER_REMOVE_ALL_JOINS) {
        // Runs from the last join to the first, so a removal does not shift the ones still to
        // come: three joins go as 2, 1, 0.
        for (int32_t i = joins->joinCount() - 1; i >= 0; --i) joins->removeJoin(joins->joinAt(i).get());
    } else {
        joins->removeJoin(joins->joinAt(id - ID_LAYER_REMOVE_JOIN_FIRST).get());
    }
    applyJoins(item.get(), joins.get());
    return true;
}

bool CreateRelate(IUnknown* item, ILayerRelates* relates)
{
    // The number is the count plus one: a layer with two relates proposes the name with 3.
    const std::string name =
        LoadLocalizedString(IDS_RELATE_N).replace(QStringLiteral("%d"), QString::number(relates->relateCount() + 1)).toStdString();
    auto builder = kv::com::make<kv::engine::Relate>();
    ComPtr<IRelate> relate = builder->build(name, item, nullptr);
    // False lets RunRelateCommand return before it marks the document modified.
    if (!relate) return false;
    relates->addRelate(relate.get());
    return true;
}

bool RelateCommandEnabled(const MapContentsSite& site, int id, bool& known)
{
    const bool one = id >= ID_LAYER_REMOVE_RELATE_FIRST && id < ID_LAYER_REMOVE_RELATE_FIRST + kMaxRelates;
    known = id == ID_LAYER_CREATE_RELATE || id == ID_LAYER_REMOVE_ALL_RELATES || one;
    if (!known) return false;
    auto relates = relatesOf(site.markedObject().get());
    if (!relates) return false;
    if (id == ID_LAYER_CREATE_RELATE) return true;
    return one ? id - ID_LAYER_REMOVE_RELATE_FIRST < relates->relateCount() : relates->relateCount() > 0;
}

void RunRelateCommand(MapContentsSite& site, int id)
{
    bool known = false;
    if (!RelateCommandEnabled(site, id, known)) return;
    ComPtr<IUnknown> item = site.markedObject();
    auto relates = relatesOf(item.get());
    if (id == ID_LAYER_CREATE_RELATE) {
        if (!CreateRelate(item.get(), relates.get())) return;
    } else if (id == ID_LAYER_REMOVE_ALL_RELATES) {
        relates->removeAllRelates();
    } else {
        // Takes the index itself, where removeJoin takes the join object. RelateCommandEnabled has
        // checked that it is in range.
        relates->removeRelate(id - ID_LAYER_REMOVE_RELATE_FIRST);
    }
    // Nothing is set on the layer here: relates, unlike joins, leave its feature class as it is.
    if (CKestrava3View* v = site.mapView()) v->SetDocumentModified();
}

QStringList JoinNames(const MapContentsSite& site)
{
    QStringList names;
    auto joins = joinsOf(site.markedObject().get());
    // The cap keeps every listed name within the command ids: entry i is run as
    // ID_LAYER_REMOVE_JOIN_FIRST + i.
    const int n = joins ? std::min<int>(joins->joinCount(), kMaxJoins) : 0;
    for (int i = 0; i < n; ++i) {
        auto def = joins->joinAt(i).query<IJoinDefinition>();
        // A join without a definition still adds an empty name. Skipping it would move the later
        // names up, and their entries would remove the wrong join.
        names << (def ? QString::fromStdString(def->tableName()) : QString());
    }
    return names;
}

QStringList RelateNames(const MapContentsSite& site)
{
    QStringList names;
    auto relates = relatesOf(site.markedObject().get());
    const int n = relates ? std::min<int>(relates->relateCount(), kMaxRelates) : 0;
    for (int i = 0; i < n; ++i) {
        auto def = relates->relateAt(i).query<IRelateDefinition>();
        // An empty name keeps the position here too, as in JoinNames.
        names << (def ? QString::fromStdString(def->name()) : QString());
    }
    return names;
}

}  // namespace kv::panes
