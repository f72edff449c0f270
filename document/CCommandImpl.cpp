/*
 * Gives toolbar commands their shared texts, hook handling and minimal automation answers, and
 * lets two of them step through an extent history they point to but do not own.
 */
#include "document/CCommandImpl.h"

#include "common/strings/LocalizedStrings.h"
#include "document/CZoomExtents.h"
#include "platform/com/ComError.h"

CCommandImpl::CCommandImpl(int stringId)
{
    const std::string text = LoadLocalizedString(uint32_t(stringId)).toStdString();
    caption_ = tooltip_ = message_ = text;
}

void CCommandImpl::attach(IUnknown* hook)
{
    if (hook == hook_.get()) return;
    hook_ = hook;
}

void CCommandImpl::detach()
{
    if (!hook_) throw kv::com::ComError(E_POINTER, IToolbarItem::iid, "The command has no hook.");
    hook_ = nullptr;
}

HRESULT CCommandImpl::GetTypeInfoCount(uint32_t* n)
{
    if (!n) return E_POINTER;
    *n = 0;
    return S_OK;
}

HRESULT CCommandImpl::GetTypeInfo(uint32_t, LCID, IUnknown** out)
{
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

HRESULT CCommandImpl::GetIDsOfNames(REFIID, const std::string*, uint32_t, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT CCommandImpl::Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, kv::com::Variant*, EXCEPINFO*, uint32_t*)
{
    return E_NOTIMPL;
}

// Unlike the base method, this accepts a missing hook and so may run twice. Dropping the history
// also disables the command and turns clicks into no-ops.
void CMyCmdZoomPrev::detach()
{
    history_ = nullptr;
    if (hook_) hook_ = nullptr;
}

// One entry is not enough to step back: the command is enabled from two on, while the forward
// command needs just one.
bool CMyCmdZoomPrev::enabled() { return history_ && history_->back().size() > 1; }

void CMyCmdZoomPrev::click(IUnknown*)
{
    if (history_) history_->StepBack();
}

void CMyCmdZoomNext::detach()
{
    history_ = nullptr;
    if (hook_) hook_ = nullptr;
}

bool CMyCmdZoomNext::enabled() { return history_ && !history_->forward().empty(); }

void CMyCmdZoomNext::click(IUnknown*)
{
    if (history_) history_->StepForward();
}
