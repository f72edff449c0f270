#include "document/DocumentActiveMap.h"

#include <QPointer>

#include "common/layers/IActiveMapSource.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"

namespace {

class DocumentActiveMap final : public IActiveMapSource {
public:
    void follow(CKestrava3Doc& doc) { shown_ = &doc; }
    kv::com::ComPtr<IMap> activeMap() override
    {
        CKestrava3View* view = shown_ ? shown_->mapView() : nullptr;
        return view ? view->GetActiveMap() : nullptr;
    }

private:
    // A document closed for good leaves no map behind.
    QPointer<CKestrava3Doc> shown_;
};

}  // namespace

void FollowActiveMapOf(CKestrava3Doc& doc)
{
    // One implementation for the program's run; the document it asks changes.
    static DocumentActiveMap source;
    source.follow(doc);
    activeMapSourceSlot().install(source);
}
