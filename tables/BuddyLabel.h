#pragma once
// A label whose mnemonic (the letter after &) moves the focus to its control.
#include <QString>

class QLabel;
class QWidget;

QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent);
