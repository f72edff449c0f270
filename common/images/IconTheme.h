#pragma once
// Icons of a desktop icon theme laid out as freedesktop themes are:
// <theme folder>/<context>/<size>/<name>.svg (or .png).
#include <QString>
#include <QStringList>

// The folders of the theme in the system's data folders (for instance
// /usr/share/icons/breeze); empty when the theme is not installed.
QStringList IconThemeFolders(const QString& theme);

// The file of an icon for a size in pixels: that size, else the larger sizes
// the theme has in ascending order, else the smaller ones in descending
// order. Contexts are searched "actions" first. Empty when no folder has it.
QString FindThemeIconFile(const QStringList& folders, const QString& name, int size);
