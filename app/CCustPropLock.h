#pragma once
// "Lock" (page 5600 of the Customize dialog): sets the customisation-lock
// password (asked twice), or takes a lock set in this run away again.
#include "app/CPropertyPageR.h"

struct CustomizationLock;
namespace kv::framework {
class Document;
}
class QLabel;
class QPushButton;

class CCustPropLock : public CPropertyPageR {
    Q_OBJECT
public:
    // lock: the program's lock; document: the document that carries it.
    CCustPropLock(CustomizationLock& lock, kv::framework::Document& document, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    // The password dialog in its setting mode; on OK the protected form of the
    // password becomes the program's lock and the opened flag is cleared.
    void OnLockCustomization();
    void OnRemoveLock();
    QPushButton* removeButton() const { return remove_; }

private:
    void showState();

    CustomizationLock& lock_;
    kv::framework::Document& document_;
    QLabel* text_;
    QPushButton* remove_;
};
