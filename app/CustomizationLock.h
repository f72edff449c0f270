#pragma once
// The check of the customisation lock before the Customize dialog and before
// a user command's source is opened. The lock is held as a salted hash; the
// opened flag is set once the password was given in this program run.
#include <QString>

class QWidget;

// True when the lock is empty or already opened. Otherwise asks for the
// password: the right one (case-sensitive) sets the opened flag and empties
// the lock, so documents saved from now on carry none; a wrong one shows
// "Password confirmation error !" and gives false; Cancel gives false quietly.
// A lock still in the reversible form of older documents is taken over first.
bool CheckCustomizationPassword(QString& lock, int& opened, QWidget* parent = nullptr);

// The lock of this program run: the protected form of its password (empty
// for none) and whether the password was given in this run. The application
// holds it (a document reset clears both; the document file carries the
// lock); the frame and the Customize dialog check it before customising.
struct CustomizationLock {
    QString stored;
    int opened = 0;
    bool check(QWidget* parent) { return CheckCustomizationPassword(stored, opened, parent); }
};
