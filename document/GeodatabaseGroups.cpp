#include "document/GeodatabaseGroups.h"

#include <QDir>
#include <QFileInfo>

#include "common/layers/LayerFunctions.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/ILegend.h"
#include "engine/data/IFeature.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/IGdbWorkspace.h"

using kv::com::ComPtr;

namespace {

// The folder a layer's data lies in (the geodatabase of a class of one).
QString dataFolder(IMapLayer* layer)
{
    auto fl = kv::com::query<IFeatureLayer>(layer);
    auto fc = fl ? fl->featureClass() : ComPtr<IFeatureClass>();
    auto source = fc.query<ILayerDataSource>();
    if (!source) return {};
    const QFileInfo info(QString::fromStdString(source->path()));
    const QString c = info.canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : c;
}

// The geodatabase folder an old plain group stands for: the one folder, ending
// in ".gdb" and named as the group, that all its feature layers read from.
QString geodatabaseOf(IMapLayer* group)
{
    if (!kv::com::query<IGroupLayer>(group) || kv::com::query<IGDBGroupLayer>(group)) return {};
    const QString name = QString::fromStdString(group->name());
    if (!kv::engine::dataFormats().is(name.toStdString(), "filegdb")) return {};
    LayerArray members;
    CollectLayers(kv::com::query<ILayerGroup>(group).get(), members, true, false, true);
    QString folder;
    for (const auto& m : members) {
        const QString f = dataFolder(m.get());
        if (f.isEmpty()) continue;
        if (!folder.isEmpty() && f != folder) return {};
        folder = f;
    }
    if (folder.isEmpty() || QFileInfo(folder).fileName().compare(name, Qt::CaseInsensitive) != 0) return {};
    return folder;
}

// The geodatabase's group layer in place of the plain one, holding its children.
bool turn(ILayerGroup* parent, IMapLayer* old, const QString& folder)
{
    ComPtr<IMapLayer> made;
    try {
        made = kv::com::query<IMapLayer>(kv::engine::newFileGeodatabaseGroupLayer(folder.toStdString()).get());
    } catch (const std::exception&) {
        return false;  // the folder cannot be opened: the group stays as it was
    }
    auto into = made.query<ILayerGroup>();
    auto legend = kv::com::query<ILegendGroup>(parent);
    if (!into || !legend) return false;
    made->setTitle(old->title());
    made->setVisible(old->visible());
    made->setMaximumScale(old->maximumScale());
    made->setMinimumScale(old->minimumScale());
    if (auto filter = old->displayFilter()) made->setDisplayFilter(filter.get());
    // Adding puts a layer on top: the last first keeps their order.
    auto children = kv::com::query<ILayerGroup>(old);
    std::vector<ComPtr<IMapLayer>> held;
    for (int32_t i = 0; i < children->count(); ++i) held.push_back(children->layer(i));
    children->removeAll();
    for (auto it = held.rbegin(); it != held.rend(); ++it) into->add(it->get());
    // In the old group's place: one past the layer above it.
    int32_t at = 0;
    while (at < parent->count() && !kv::com::sameObject(parent->layer(at).get(), old)) ++at;
    ComPtr<IMapLayer> above = at > 0 ? parent->layer(at - 1) : ComPtr<IMapLayer>();
    legend->insert(made.query<ILegendItem>().get(), above.query<ILegendItem>().get());
    parent->remove(old);
    return true;
}

}  // namespace

int RecogniseGeodatabaseGroups(ILayerGroup* root)
{
    if (!root) return 0;
    int turned = 0;
    for (int32_t i = 0; i < root->count(); ++i) {
        ComPtr<IMapLayer> child = root->layer(i);
        if (!child) continue;
        const QString folder = geodatabaseOf(child.get());
        if (!folder.isEmpty() && turn(root, child.get(), folder)) {
            ++turned;
            continue;
        }
        if (!kv::com::query<IGDBGroupLayer>(child.get()))
            if (auto inner = child.query<ILayerGroup>()) turned += RecogniseGeodatabaseGroups(inner.get());
    }
    return turned;
}
