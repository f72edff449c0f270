/*
 * Builds a present-day feature layer from an old layer's record. The data is opened first, because
 * the coordinate system, the renderer, the display field and the selection all look at the layer's
 * feature class. The steps after that are independent: one that cannot be carried out adds a
 * sentence to leftOut and the next goes on. A ComError caught on the way, from missing data, a
 * renderer that does not fit or a table that fails to open, thus still leaves the caller with a
 * layer.
 */
#include "legacy/LegacyFeatureLayerConversion.h"

#include "engine/carto/FeatureLayer.h"
#include "engine/carto/ILayerExtras.h"
#include "engine/formats/DataFormats.h"
#include "engine/sources/Join.h"
#include "engine/sources/Relate.h"
#include "engine/data/SpatialFilter.h"
#include "engine/geometry/ISpatialReference.h"
#include "engine/geometry/SpatialReferences.h"
#include "legacy/LegacyLabelConversion.h"
#include "legacy/LegacyRendererConversion.h"
#include "legacy/LegacySymbolConversion.h"
#include "platform/com/Activation.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"

namespace kv::legacy {

namespace {

using kv::com::ComPtr;

// The joined table: a dBase file, or the named sheet of a workbook; tables
// of other kinds, and tables that no longer open, give none.
ComPtr<IUnknown> openJoinTable(const QString& path, const QString& sheet)
{
    // Lowered so that "ROADS.DBF" and "roads.dbf" are treated alike.
    const std::string extension = kv::com::asciiLowered(legacyTableName(path).extension.toStdString());
    try {
        if (extension == "dbf") return kv::engine::openFeatureClass(path.toStdString()).query<IUnknown>();
        if (extension == "xls")
            return kv::engine::openFeatureClass(path.toStdString(), sheet.toStdString()).query<IUnknown>();
    } catch (const kv::com::ComError&) {
    }
    // Reached both for another extension and after a failed opening. Callers get an empty pointer
    // in either case and report both with one message.
    return {};
}

void addJoins(const LegacyFeatureLayer& f, kv::engine::FeatureLayer& layer, const QString& layerName, QStringList& leftOut)
{
    for (const LegacyJoin& j : f.joins) {
        auto join = kv::com::make<kv::engine::Join>();
        join->setSourceField(j.layerKeyField.toStdString());
        join->setTableField(j.tableKeyField.toStdString());
        if (auto table = openJoinTable(j.tablePath, j.sheetName))
            join->setTable(table.get());
        else
            leftOut << QStringLiteral("The join of the layer \"%1\" to \"%2\": the table cannot be opened "
                                      "(only dBase tables and workbook sheets are joined)")
                           .arg(layerName, j.tablePath);
        // Added with or without its table, so a missing file does not lose the key fields or the
        // order of the joins.
        layer.addJoin(join.query<IJoin>().get());
    }
}

// A relate record lists its name, the table (as a join does), then the
// layer's key field and the table's key field.
void addRelates(const LegacyFeatureLayer& f, kv::engine::FeatureLayer& layer, const QString& layerName,
                QStringList& leftOut)
{
    for (const LegacyRelate& r : f.relates) {
        auto relate = kv::com::make<kv::engine::Relate>();
        relate->setName(r.first.toStdString());
        relate->setSourceField(r.fourth.toStdString());
        relate->setTableField(r.fifth.toStdString());
        if (auto table = openJoinTable(r.tablePath, r.sheetName))
            relate->setTable(table.get());
        else
            leftOut << QStringLiteral("The relate \"%1\" of the layer \"%2\" to \"%3\": the table cannot be opened "
                                      "(only dBase tables and workbook sheets are related)")
                           .arg(r.first, layerName, r.tablePath);
        // As with joins, the relate is kept with its name and fields when its table is missing.
        layer.addRelate(relate.query<IRelate>().get());
    }
}

// The layer's stored coordinate system belongs to its data: the data is read
// in it whatever its own files say, as the old program read it.
void applyCoordSystem(const LegacyLayerNode& node, kv::engine::FeatureLayer& layer, QStringList& leftOut)
{
    // Returns without a note: either nothing was stored, or the data did not open, which
    // makeLegacyFeatureLayer has already reported.
    if (node.record.wkt.isEmpty() || !layer.featureClass()) return;
    auto dataset = layer.featureClass().query<IVovDataset>();
    if (!dataset) return;
    // Both reading the text and setting the result may throw. The layer then stays with the
    // coordinate system its data had, and the note gives the error.
    try {
        auto sr = kv::engine::makeSpatialReferenceFactory()->createFromWKT(node.record.wkt.toStdString());
        dataset->setSpatialReference(sr.get());
    } catch (const kv::com::ComError& e) {
        leftOut << QStringLiteral("The coordinate system of the layer \"%1\" (%2)")
                       .arg(node.record.name, QString::fromStdString(kv::com::errorText(e)));
    }
}

// The field-display settings: the first text names the layer's display
// field, a flag of 0 turned its map tips on. The second text and the
// common record's field-display value have no counterpart in the field
// settings here; they are named when they hold anything.
void applyFieldDisplay(const LegacyLayerNode& node, kv::engine::FeatureLayer& layer, QStringList& leftOut)
{
    const LegacyFeatureLayer& f = *node.feature;
    const QString& name = node.record.name;
    IFieldInfos* infos = &layer;
    if (!f.firstDisplayText.isEmpty()) {
        auto fields = layer.featureClass() ? layer.featureClass()->fields() : nullptr;
        // Without open data the field name cannot be checked and is taken as stored. With data, a
        // negative index from find means there is no such field, and the layer keeps its own
        // display field.
        if (!fields || fields->find(f.firstDisplayText.toStdString()) >= 0)
            infos->setDisplayField(f.firstDisplayText.toStdString());
        else
            leftOut << QStringLiteral("The layer \"%1\": its display field \"%2\" is not a field of its data")
                           .arg(name, f.firstDisplayText);
    }
    infos->setMapTips(f.displayFlag == 0);
    if (!f.secondDisplayText.isEmpty())
        leftOut << QStringLiteral("The layer \"%1\": its second field-display text \"%2\" has no counterpart in the "
                                  "field settings of this program")
                       .arg(name, f.secondDisplayText);
    // Only the low 16 bits count: 0x00010000 gives 0 and is passed over, 0x00010002 is reported as
    // 2.
    if ((node.record.fieldDisplay & 0xFFFF) != 0)
        leftOut << QStringLiteral("The layer \"%1\": its field-display value %2 has no counterpart in the field settings "
                                  "of this program")
                       .arg(name)
                       .arg(node.record.fieldDisplay & 0xFFFF);
}

void selectIds(const LegacyFeatureLayer& f, kv::engine::FeatureLayer& layer)
{
    // The early return means select is never called with a filter that names no id, nor on a layer
    // without data.
    if (f.selectedIds.empty() || !layer.featureClass()) return;
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    for (int32_t id : f.selectedIds) filter->addId(id);
    layer.select(filter.query<IFeatureFilter>().get(), kSelectAdd);
}

}  // namespace

// node.feature must hold a value, since it is dereferenced without a test; nodes of other layer
// kinds must not be passed in.
ComPtr<IMapLayer> makeLegacyFeatureLayer(const LegacyLayerNode& node, QStringList& leftOut)
{
    const LegacyFeatureLayer& f = *node.feature;
    const QString& name = node.record.name;
    auto layer = kv::com::make<kv::engine::FeatureLayer>();
    layer->setName(name.toStdString());
    try {
        layer->openData(node.record.path.toStdString());
    } catch (const kv::com::ComError&) {
        leftOut << QStringLiteral("The data of the layer \"%1\" (%2) cannot be opened").arg(name, node.record.path);
    }
    // Needs the feature class that openData sets, so it cannot move above the opening.
    applyCoordSystem(node, *layer, leftOut);

    if (f.renderer) {
        // Collected in a list of their own so that each note can be given the layer's name before
        // it goes to leftOut. The feature class passed on may be null when the data did not open.
        QStringList notes;
        auto renderer = makeLegacyRenderer(*f.renderer, layer->featureClass().get(), notes);
        try {
            layer->setRenderer(renderer.get());
        } catch (const kv::com::ComError& e) {
            // A field the data does not have: the layer keeps its own symbol.
            notes << QString::fromStdString(kv::com::errorText(e));
        }
        for (const QString& note : notes) leftOut << QStringLiteral("The layer \"%1\": %2").arg(name, note);
    } else {
        leftOut << QStringLiteral("The layer \"%1\": its renderer of kind %2 (drawn with a single symbol)")
                       .arg(name)
                       .arg(f.rendererCode);
    }
    // When no symbol can be made, the layer keeps the selection symbol it was created with.
    if (auto symbol = makeLegacySymbol(f.selectionSymbol)) layer->setSelectionSymbol(symbol.get());
    if (f.placer) {
        QStringList notes;
        if (auto labels = makeLegacyLabels(*f.placer, &notes)) layer->setLabels(labels.get());
        // Stands outside the test above, so the notes are passed on even when no labels could be
        // made.
        for (const QString& note : notes) leftOut << QStringLiteral("The layer \"%1\": %2").arg(name, note);
    }

    applyFieldDisplay(node, *layer, leftOut);

    // One stored entry can hold several links for a feature: feature 7 with two links gives two
    // calls of add with the id 7.
    ILayerHyperlinks* links = layer.get();
    for (const LegacyHyperlink& h : f.hyperlinks)
        for (const QString& link : h.links) links->add(h.featureId, link.toStdString());
    selectIds(f, *layer);
    addJoins(f, *layer, name, leftOut);
    addRelates(f, *layer, name, leftOut);
    return layer.query<IMapLayer>();
}

}  // namespace kv::legacy
