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
