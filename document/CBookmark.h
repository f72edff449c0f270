#pragma once
// A spatial bookmark: a name and a map extent. Frames own their bookmarks;
// bookmark files (".kbk") hold one archive record per bookmark.
#include <QString>

#include "engine/geometry/IGeometry.h"
#include "platform/com/ComPtr.h"

namespace kv::storage {
class Archive;
}

class CBookmark {
public:
    CBookmark() = default;
    CBookmark(QString name, kv::com::ComPtr<IEnvelope> extent) : name(std::move(name)), extent(std::move(extent)) {}
    virtual ~CBookmark() = default;

    // Record: the name (Unicode archive string), then left, top, right, bottom
    // as doubles. Storing without an extent raises ComError(E_POINTER); a
    // record cut short raises the archive's end-of-file error and leaves the
    // bookmark as it was.
    virtual void Serialize(kv::storage::Archive& ar);

    QString name;
    kv::com::ComPtr<IEnvelope> extent;
};
