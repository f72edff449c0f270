#pragma once
// The tools' browse buttons beside a path: the icon set's browse icon ("..."
// when the set has none) and a tip.
class QPushButton;

void ShowAsBrowseButton(QPushButton* button);
