#pragma once
// What the user is told when the selected graphics did not reach the
// clipboard whole (CopyElementsToClipboard answered false), by Copy or by
// Cut, which then deletes nothing.
#include <QString>

QString GraphicsNotCopiedText(bool cut);
