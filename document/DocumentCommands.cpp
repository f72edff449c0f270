// Document Properties, the bookmark commands and the accessors of the active
// frame's units and scale.
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/IDocumentHost.h"
#include "platform/com/ComError.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

// The answer lies with the host: the document keeps no rule of its own on whether its properties
// may be edited.
bool CKestrava3Doc::CanEditProperties() const { return documentHost().canEditDocumentProperties(); }

void CKestrava3Doc::OnDocumentProperties()
{
    // The host edits copies, so when it returns false neither the document's fields nor its
    // modified flag have been touched.
    QString title = Title, author = Author, category = Category, comment = Comment;
    if (!documentHost().editDocumentProperties(title, author, category, comment)) return;
    Title = title;
    Author = author;
    Category = category;
    Comment = comment;
    SetModifiedFlag(true);
}

void CKestrava3Doc::OnBookmarkNew()
{
    if (!activeBookmarks || !view_) return;
    auto display = view_->controlDisplay();
    auto t = display ? display->transformation() : kv::com::ComPtr<IDisplayTransformation>();
    // The extent to be stored comes from the display's transformation, so without one the command
    // ends before the user is asked for a name.
    if (!t) return;
    // The proposed number is the count plus one: with three bookmarks it is 4. Names need not be
    // unique, since OnGoToBookmark goes by position and not by name.
    QString name =
        LoadLocalizedString(IDS_BOOKMARK_N).replace(QLatin1String("%d"), QString::number(activeBookmarks->size() + 1));
    // Asked for when the program can ask; otherwise the proposed name stands.
    if (!documentHost().inputText(LoadLocalizedString(IDS_INPUT_BOOKMARK_NAME), name)) return;
    activeBookmarks->push_back(std::make_unique<CBookmark>(name, t->visibleExtent()));
    SetModifiedFlag(true);
}

void CKestrava3Doc::OnGoToBookmark(int id)
{
    if (!activeBookmarks || !view_) return;
    // Command ids run on from kFirstBookmarkCommand in list order, so kFirstBookmarkCommand + 2
    // means index 2, the third bookmark.
    const int index = id - kFirstBookmarkCommand;
    if (index < 0 || index >= kMaxBookmarkCommands || index >= static_cast<int>(activeBookmarks->size()))
        throw kv::com::ComError(E_INVALIDARG, IUnknown::iid, "No such bookmark.");
    const auto& b = (*activeBookmarks)[index];
    // A bookmark without an extent is passed over silently; an index outside the list raises an
    // error.
    if (!b->extent) return;
    try {
        view_->ZoomToGeometry(b->extent.get(), false);
    } catch (const kv::com::ComError& e) {
        // An extent kept in its own system because the map's could not hold it.
        throw kv::com::ComError(e.result(), e.interfaceId(),
                                "The bookmark \"" + b->name.toStdString() + "\" cannot be shown in this map: " + e.text());
    }
}

void CKestrava3Doc::OnUpdateBookmarkMenu(kv::framework::CmdUI& ui) const
{
    // One entry per bookmark (menu texts: "&" shows as itself); none leaves
    // the disabled placeholder.
    QStringList names;
    if (activeBookmarks)
        for (const auto& b : *activeBookmarks) {
            // Stops at the same limit that OnGoToBookmark accepts, so an entry's position in the
            // menu is its index there. Bookmarks beyond the limit get no entry.
            if (names.size() >= kMaxBookmarkCommands) break;
            names << QString(b->name).replace(QLatin1Char('&'), QLatin1String("&&"));
        }
    ui.Enable(!names.isEmpty());
    ui.SetMenuList(names);
}

// A display unit of 0 means not set. The first call that finds a display transformation and a
// nonzero map unit stores that unit in the frame, so this getter can change the frame, though it
// leaves the modified flag alone.
int32_t CKestrava3Doc::GetActiveDisplayUnit()
{
    CMapFrameData* f = view_ ? view_->GetMapFrame(-99) : nullptr;
    if (!f) return 0;
    if (f->DisplayUnit == 0 && f->DisplayTransformation) {
        const int32_t unit = f->GetMapUnit();
        if (unit != 0) f->DisplayUnit = unit;
    }
    return f->DisplayUnit;
}

void CKestrava3Doc::SetActiveDisplayUnit(int32_t code)
{
    CMapFrameData* f = view_ ? view_->GetMapFrame(-99) : nullptr;
    // Setting the value already held returns early, so it does not mark the document modified.
    if (!f || f->DisplayUnit == code) return;
    f->DisplayUnit = code;
    SetModifiedFlag(true);
}

int32_t CKestrava3Doc::GetActiveMapUnit()
{
    CMapFrameData* f = view_ ? view_->GetMapFrame(-99) : nullptr;
    if (!f) return 0;
    // With a display transformation the frame works the unit out through GetMapUnit; the stored
    // field counts only without one.
    return f->DisplayTransformation ? f->GetMapUnit() : f->MapUnit;
}

void CKestrava3Doc::SetActiveMapUnit(int32_t code)
{
    CMapFrameData* f = view_ ? view_->GetMapFrame(-99) : nullptr;
    // Compares with the stored field, which may differ from what GetActiveMapUnit reports.
    if (!f || f->MapUnit == code) return;
    f->MapUnit = code;
    SetModifiedFlag(true);
}

double CKestrava3Doc::GetActiveReferenceScale()
{
    CMapFrameData* f = view_ ? view_->GetMapFrame(-99) : nullptr;
    return f ? f->ReferenceScale : 0.0;
}

void CKestrava3Doc::SetActiveReferenceScale(double scale)
{
    CMapFrameData* f = view_ ? view_->GetMapFrame(-99) : nullptr;
    if (!f || f->ReferenceScale == scale) return;
    f->SetReferenceScale(scale);
    SetModifiedFlag(true);
}

// Tries three sources in turn: the linear unit of a projected system, the ellipsoid of a
// geographic one, then the active map unit's code. A source that lacks a part it needs falls
// through to the next.
double CKestrava3Doc::GetMetersPerMapUnit()
{
    kv::com::ComPtr<ISpatialReference> sr;
    if (view_)
        if (auto d = view_->controlDisplay())
            if (auto t = d->transformation()) sr = t->spatialReference();
    if (auto pcs = sr.query<IProjectedCoordinateSystem>())
        if (auto u = pcs->linearUnit()) return u->metersPerUnit();
    if (auto gcs = sr.query<IGeographicCoordinateSystem>()) {
        auto datum = gcs->horizontalDatum();
        auto ellipsoid = datum ? datum->ellipsoid() : kv::com::ComPtr<IEllipsoid>();
        auto angular = gcs->angularUnit();
        if (ellipsoid && angular) {
            const double axisUnit = ellipsoid->axisUnit() ? ellipsoid->axisUnit()->metersPerUnit() : 1.0;
            // The length of one angular unit along the equator: for WGS 84 in degrees, 6378137 *
            // 0.0174533 * 1 is about 111319.49 metres.
            return ellipsoid->semiMajorAxis() * angular->radiansPerUnit() * axisUnit;
        }
    }
    // Codes not listed, among them the 0 of a missing frame, count as 1 metre per unit.
    switch (GetActiveMapUnit()) {
    case 1: return 0.001;
    case 2: return 0.01;
    case 3: return 0.1;
    case 4: return 1;
    case 5: return 1000;
    case 6: return 0.0254;
    case 7: return 0.3048;
    case 8: return 0.9143999986;
    case 9: return 1609.3440006146;
    case 10: return 1852;
    case 11:
    case 12:
    case 13: return 111319.4907932736;
    case 14: return 0.0003527777;
    default: return 1;
    }
}

// Turns an exception from GetMetersPerMapUnit into 0. An unlisted unit code raises nothing there
// and so still gives 1, not 0.
double CKestrava3Doc::KnownMetersPerMapUnit()
{
    try {
        return GetMetersPerMapUnit();
    } catch (const std::exception& e) {
        // 0 is the answer for "no known unit"; the log keeps why it is not known.
        qInfo("Meters per map unit not known: %s", kv::com::errorText(e).c_str());
        return 0.0;
    }
}
