#pragma once
// "Lock" (page 5600 of the Customize dialog): sets the customisation-lock
// password (asked twice), or takes a lock set in this run away again.
#include "app/CPropertyPageR.h"

class QLabel;
class QPushButton;

class CCustPropLock : public CPropertyPageR {
    Q_OBJECT
public:
    explicit CCustPropLock(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    // The password dialog in its setting mode; on OK the protected form of the
    // password becomes the application's lock and the opened flag is cleared.
    void OnLockCustomization();
    void OnRemoveLock();
    QPushButton* removeButton() const { return remove_; }

private:
    void showState();

    QLabel* text_;
    QPushButton* remove_;
};
