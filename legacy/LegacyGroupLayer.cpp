/*
 * Reads a group layer and the layers under it into a tree of nodes. readLegacyGroupLayer and
 * readChild call each other, so the depth of the calls follows the nesting in the file. A standard
 * exception raised while a group is read is caught in that group and becomes its failure text, and
 * the children read before it stay in the tree. The two functions at the end walk the finished
 * tree to collect those texts.
 */
#include <exception>

#include "legacy/LegacyLayers.h"
#include "legacy/LegacyStream.h"
#include "platform/com/ComError.h"

namespace kv::legacy {

namespace {

// Reads one child after its type code; false when the code has no record.
bool readChild(LegacyStream& in, LegacyReadContext& context, int32_t code, int32_t position, LegacyLayerNode& child)
{
    child.code = code;
    const LegacyLayerKind kind = legacyLayerKind(code);
    switch (kind) {
    case LegacyLayerKind::None:
        // Nothing is read past the code here; the caller notes the type in leftOut and takes the
        // next int32 as the next child's code.
        return false;
    case LegacyLayerKind::Group:
        child = readLegacyGroupLayer(in, context, position);
        // The assignment replaces the whole node, including the code set above, so the code has to
        // be set again.
        child.code = code;
        return true;
    case LegacyLayerKind::Cad:
        child.record = readLegacyLayerRecord(in, context);
        readLegacyCadLayer(in, child);
        return true;
    case LegacyLayerKind::Feature:
    case LegacyLayerKind::UserFeature:
        child.record = readLegacyLayerRecord(in, context);
        child.feature = kind == LegacyLayerKind::Feature ? readLegacyFeatureLayer(in, code) : readLegacyUserFeatureLayer(in);
        // The path is changed only after the whole record is read; the steps here touch the node,
        // not the stream.
        child.record.path = matchLegacyPathCase(child.record.path);
        // Joined tables are found the way the layer's own data is.
        for (LegacyJoin& j : child.feature->joins)
            j.tablePath = matchLegacyPathCase(resolveLegacyPath(j.tablePath, context.projectFolder));
        for (LegacyRelate& r : child.feature->relates)
            r.tablePath = matchLegacyPathCase(resolveLegacyPath(r.tablePath, context.projectFolder));
        return true;
    case LegacyLayerKind::Image:
        child.record = readLegacyLayerRecord(in, context);
        child.record.path = matchLegacyPathCase(child.record.path);
        child.image = readLegacyImageLayer(in);
        return true;
    case LegacyLayerKind::UserRaster:
        child.record = readLegacyLayerRecord(in, context);
        child.image = readLegacyUserImageLayer(in);
        return true;
    }
    return false;
}

}  // namespace

LegacyLayerNode readLegacyGroupLayer(LegacyStream& in, LegacyReadContext& context, int32_t position)
{
    // Lives as long as this group is being read. It stands outside the try, so an exception from
    // its constructor is not caught here but goes to the caller, which for a nested group is the
    // parent's catch.
    LegacyStream::Nested nested(in);
    LegacyLayerNode group;
    // Declared outside the try so that the catch can tell which child was being read. It counts
    // from 0, the message from 1: a failure at index 2 is reported at layer 3.
    int32_t index = 0;
    try {
        group.record = readLegacyLayerRecord(in, context);
        // Each child is at least its type code.
        const int32_t count = in.count(4);
        for (index = 0; index < count; ++index) {
            const int32_t code = in.int32();
            LegacyLayerNode child;
            if (readChild(in, context, code, index + 1, child))
                group.children.push_back(std::move(child));
            else
                context.leftOut << QStringLiteral("A layer of type %1 in the group \"%2\": no layer of this type exists")
                                       .arg(code)
                                       .arg(group.record.name);
        }
        if (in.format() >= 3008) group.trailer = in.int32();
    } catch (const std::exception& e) {
        // A group cut off before its name is named after its place in its
        // parent, so the user can tell it from the others.
        const bool cutBeforeName = group.record.name.isEmpty() && group.children.empty();
        if (cutBeforeName && position > 0) group.record.name = QStringLiteral("Group %1 (incomplete)").arg(position);
        const QString where = cutBeforeName && position == 0
                                  ? QStringLiteral("a group layer")
                              : cutBeforeName ? QStringLiteral("the group layer \"%1\", cut off before its name")
                                                    .arg(group.record.name)
                                              : QStringLiteral("the group layer \"%1\", at its layer %2")
                                                    .arg(group.record.name)
                                                    .arg(index + 1);
        group.failure = QStringLiteral("%1: %2").arg(where, QString::fromStdString(kv::com::errorText(e)));
    }
    return group;
}

void readLegacyCadLayer(LegacyStream& in, LegacyLayerNode& node)
{
    // An entity is at least a length byte and three int32, a block one int32 and a length byte.
    const int32_t entities = in.count(13);
    for (int32_t i = 0; i < entities; ++i) {
        LegacyCadEntity e;
        e.name = in.text();
        e.first = in.int32();
        e.second = in.int32();
        e.part = in.int32();
        node.entities.push_back(std::move(e));
    }
    const int32_t blocks = in.count(5);
    for (int32_t i = 0; i < blocks; ++i) {
        LegacyCadBlock b;
        b.value = in.int32();
        b.name = in.text();
        node.blocks.push_back(std::move(b));
    }
}

// Returns the failure that comes first in file order, or an empty string when the tree has none.
// When one break ends several nested groups, the innermost is the one reported.
QString firstLegacyFailure(const LegacyLayerNode& node)
{
    // Children come before their group's own end in the file.
    for (const LegacyLayerNode& child : node.children)
        if (QString f = firstLegacyFailure(child); !f.isEmpty()) return f;
    return node.failure;
}

QStringList legacyFailures(const LegacyLayerNode& node)
{
    // The same order as in firstLegacyFailure, children before their group, so the first entry
    // here is the text that function returns.
    QStringList all;
    for (const LegacyLayerNode& child : node.children) all << legacyFailures(child);
    if (!node.failure.isEmpty()) all << node.failure;
    return all;
}

}  // namespace kv::legacy
