/*
 * Packs the dialog's settings into one request; DoModal sends it through the seam and, on
 * acceptance, keeps the completed paths for the getters.
 */
#include "app/CKvFileDialog.h"

#include "platform/framework/FileFilter.h"

CKvFileDialog::CKvFileDialog(bool open, const QString& defaultExt, const QString& fileName, const QString& filter,
                             QWidget* parent, int dialogId)
    : parent_(parent)
{
    req_.open = open;
    req_.defaultExt = defaultExt;
    req_.fileName = fileName;
    req_.filter = filter;
    req_.dialogId = dialogId;
}

int CKvFileDialog::DoModal()
{
    const auto res = kv::framework::UiSeam::fileDialog(req_, parent_);
    // Cancelling returns before any member changes, so paths from an earlier accepted run stay
    // readable.
    if (!res.accepted) return kv::framework::IDCANCEL;
    filterIndex_ = res.filterIndex;
    const auto entries = kv::framework::parseFileFilter(req_.filter);
    // The filter index counts from 1: with two entries, 2 picks entries[1], while 0 or 3 leaves
    // chosen null.
    const kv::framework::FileFilterEntry* chosen =
        filterIndex_ >= 1 && filterIndex_ <= entries.size() ? &entries[filterIndex_ - 1] : nullptr;
    files_.clear();
    for (const QString& f : res.files) files_ << kv::framework::applyDefaultExtension(f, chosen, req_.defaultExt);
    return kv::framework::IDOK;
}
