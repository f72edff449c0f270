#pragma once
// How Find and Replace compares a cell's text with the text looked for and
// what a replacement makes of it. Without match case letters compare
// regardless of case. Whole word means the whole cell: there is no search for
// words inside a longer text.
#include <QString>

// Whether the cell's text matches: an empty find text matches an empty cell;
// otherwise the text stands anywhere in the cell, or is the cell (whole word).
bool FindReplaceMatches(const QString& cell, const QString& find, bool wholeWord, bool matchCase);

// The new text of a matching cell: the replacement itself for an empty find
// text or whole word; with match case every occurrence replaced; without it
// only the first, the rest of the cell keeping its own case.
QString FindReplaceResult(const QString& cell, const QString& find, const QString& replacement, bool wholeWord,
                          bool matchCase);
