/*
 * Stores and reloads one named map extent; the writing and reading halves must keep the same field
 * order.
 */
#include "document/CBookmark.h"

#include "engine/geometry/Geometries.h"
#include "platform/com/ComError.h"
#include "platform/storage/Archive.h"

void CBookmark::Serialize(kv::storage::Archive& ar)
{
    if (ar.IsStoring()) {
        kv::com::checkPointer<IEnvelope>(extent.get(), "The bookmark has no extent.");
        ar.writeString(name);
        ar << extent->xMin();
        ar << extent->yMax();
        ar << extent->xMax();
        ar << extent->yMin();
        return;
    }
    // Read everything first so a short record changes nothing.
    const QString readName = ar.readString();
    double left = 0, top = 0, right = 0, bottom = 0;
    ar >> left >> top >> right >> bottom;
    auto env = kv::engine::makeEnvelope();
    env->setXMin(left);
    env->setYMax(top);
    env->setXMax(right);
    env->setYMin(bottom);
    // Both members change only after every read and setter has succeeded. The extent becomes a new
    // envelope, so holders of the old one keep theirs.
    name = readName;
    extent = env;
}
