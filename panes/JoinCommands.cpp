// Joins and relates of the marked feature layer in the map contents: one made
// with the join dialog, one removed from the Remove list, or all removed. The
// layer shows the joined result; the document is marked modified.
#include <QMenu>

#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/sources/IJoins.h"
#include "engine/sources/Join.h"
#include "engine/sources/Relate.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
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
    return kv::com::query<IFeatureLayer>(item) ? kv::com::query<ILayerJoins>(item) : ComPtr<ILayerJoins>();
}

ComPtr<ILayerRelates> relatesOf(IUnknown* item)
{
    return kv::com::query<IFeatureLayer>(item) ? kv::com::query<ILayerRelates>(item) : ComPtr<ILayerRelates>();
}

// The layer shows its class with the joins as they are now.
void applyJoins(IUnknown* item, ILayerJoins* joins)
{
    auto layer = kv::com::query<IFeatureLayer>(item);
    layer->setFeatureClass(kv::com::query<IFeatureClass>(joins->joinedResult().get()).get());
}
}  // namespace

bool CWorkSpaceBar::joinCommandEnabled(int id, bool& known)
{
    const bool one = id >= ID_LAYER_REMOVE_JOIN_FIRST && id < ID_LAYER_REMOVE_JOIN_FIRST + kMaxJoins;
    known = id == ID_LAYER_CREATE_JOIN || id == ID_LAYER_REMOVE_ALL_JOINS || one;
    if (!known) return false;
    auto joins = joinsOf(GetSelectedLayer().get());
    if (!joins) return false;
    if (id == ID_LAYER_CREATE_JOIN) return true;
    return one ? id - ID_LAYER_REMOVE_JOIN_FIRST < joins->joinCount() : joins->joinCount() > 0;
}

void CWorkSpaceBar::runJoinCommand(int id)
{
    bool known = false;
    if (!joinCommandEnabled(id, known)) return;
    ComPtr<IUnknown> item = GetSelectedLayer();
    auto joins = joinsOf(item.get());
    if (id == ID_LAYER_CREATE_JOIN) {
        auto layer = item.query<IFeatureLayer>();
        if (!joins->joinSource()) joins->setJoinSource(layer->featureClass().get());
        auto builder = kv::com::make<kv::engine::Join>();
        ComPtr<IJoin> join = builder->build(layer.get(), nullptr);
        if (!join) return;
        joins->addJoin(join.get());
    } else if (id == ID_LAYER_REMOVE_ALL_JOINS) {
        for (int32_t i = joins->joinCount() - 1; i >= 0; --i) joins->removeJoin(joins->joinAt(i).get());
    } else {
        joins->removeJoin(joins->joinAt(id - ID_LAYER_REMOVE_JOIN_FIRST).get());
    }
    applyJoins(item.get(), joins.get());
    // Open tables of the layer show its fields as they are now.
    ReloadTableWindowsOf(item.get());
    if (CKestrava3View* v = view()) v->SetDocumentModified();
    refreshMainFrame();
}

bool kv::panes::CreateRelate(IUnknown* item, ILayerRelates* relates)
{
    const std::string name =
        LoadLocalizedString(IDS_RELATE_N).replace(QStringLiteral("%d"), QString::number(relates->relateCount() + 1)).toStdString();
    auto builder = kv::com::make<kv::engine::Relate>();
    ComPtr<IRelate> relate = builder->build(name, item, nullptr);
    if (!relate) return false;
    relates->addRelate(relate.get());
    return true;
}

bool CWorkSpaceBar::relateCommandEnabled(int id, bool& known)
{
    const bool one = id >= ID_LAYER_REMOVE_RELATE_FIRST && id < ID_LAYER_REMOVE_RELATE_FIRST + kMaxRelates;
    known = id == ID_LAYER_CREATE_RELATE || id == ID_LAYER_REMOVE_ALL_RELATES || one;
    if (!known) return false;
    auto relates = relatesOf(GetSelectedLayer().get());
    if (!relates) return false;
    if (id == ID_LAYER_CREATE_RELATE) return true;
    return one ? id - ID_LAYER_REMOVE_RELATE_FIRST < relates->relateCount() : relates->relateCount() > 0;
}

void CWorkSpaceBar::runRelateCommand(int id)
{
    bool known = false;
    if (!relateCommandEnabled(id, known)) return;
    ComPtr<IUnknown> item = GetSelectedLayer();
    auto relates = relatesOf(item.get());
    if (id == ID_LAYER_CREATE_RELATE) {
        if (!kv::panes::CreateRelate(item.get(), relates.get())) return;
    } else if (id == ID_LAYER_REMOVE_ALL_RELATES) {
        relates->removeAllRelates();
    } else {
        relates->removeRelate(id - ID_LAYER_REMOVE_RELATE_FIRST);
    }
    if (CKestrava3View* v = view()) v->SetDocumentModified();
}

void CWorkSpaceBar::fillRemoveList(QMenu* menu, int firstId, const QStringList& names, const QString& placeholder)
{
    if (!menu) return;
    // The placeholder item gives way to one item per join or relate.
    QAction* before = nullptr;
    for (QAction* a : menu->actions())
        if (a->data().toInt() == firstId && !a->menu()) {
            const auto actions = menu->actions();
            const int at = int(actions.indexOf(a));
            before = at + 1 < actions.size() ? actions[at + 1] : nullptr;
            delete a;
            break;
        }
    if (names.isEmpty()) {
        auto* a = new QAction(placeholder, menu);
        a->setData(firstId);
        a->setEnabled(false);
        menu->insertAction(before, a);
    }
    for (int i = 0; i < names.size(); ++i) {
        auto* a = new QAction(names[i].isEmpty() ? placeholder : names[i], menu);
        const int id = firstId + i;
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
        menu->insertAction(before, a);
    }
}

void CWorkSpaceBar::fillJoinList(QMenu* menu)
{
    QStringList names;
    auto joins = joinsOf(GetSelectedLayer().get());
    const int n = joins ? std::min<int>(joins->joinCount(), kMaxJoins) : 0;
    for (int i = 0; i < n; ++i) {
        auto def = joins->joinAt(i).query<IJoinDefinition>();
        names << (def ? QString::fromStdString(def->tableName()) : QString());
    }
    fillRemoveList(menu, ID_LAYER_REMOVE_JOIN_FIRST, names, LoadLocalizedString(IDS_JOIN));
}

void CWorkSpaceBar::fillRelateList(QMenu* menu)
{
    QStringList names;
    auto relates = relatesOf(GetSelectedLayer().get());
    const int n = relates ? std::min<int>(relates->relateCount(), kMaxRelates) : 0;
    for (int i = 0; i < n; ++i) {
        auto def = relates->relateAt(i).query<IRelateDefinition>();
        names << (def ? QString::fromStdString(def->name()) : QString());
    }
    fillRemoveList(menu, ID_LAYER_REMOVE_RELATE_FIRST, names, LoadLocalizedString(IDS_RELATE));
}
