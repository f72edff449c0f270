#pragma once
// The Extension Manager (dialog 6300): the loaded extensions in a check list,
// checked when on, greyed when they cannot be switched on. Closing it, however
// it is closed, switches them as checked and records each real change in the
// profile section "Extension", which the next load reads.
#include <vector>

#include "app/CKvDialog.h"
#include "engine/control/IExtension.h"
#include "platform/com/ComPtr.h"

class QListWidget;

class CDlgExtension : public CKvDialog {
    Q_OBJECT
public:
    // The profile section of the user's on/off choice per extension class,
    // which the dialog writes and the next load of the extensions reads.
    static constexpr const char* kSection = "Extension";

    CDlgExtension(std::vector<kv::com::ComPtr<IExtension>> extensions, std::vector<CLSID> classIds,
                  QWidget* parent = nullptr);

    // The height of a list item at a screen resolution (16 pixels at 96 dpi).
    static int ItemHeight(int dpiY);
    QListWidget* list() const { return list_; }

    void done(int result) override;

protected:
    bool OnInitDialog() override;

private:
    // Switches extension i as its item says; writes the profile when it changed.
    void apply(size_t i);

    std::vector<kv::com::ComPtr<IExtension>> extensions_;
    std::vector<CLSID> classIds_;
    QListWidget* list_;
    bool applied_ = false;
};
