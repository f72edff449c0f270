#pragma once
// Temporary files that belong to one run of the program (a document's
// storage): each run holds a lock on a file of its own in the user's
// temporary folder for as long as it lives, and names its temporary files
// after that lock. A program that was killed leaves its files behind; the
// next start removes those whose run holds no lock, and never a file of
// another program that is running now.
#include <QString>

// The name pattern (for QTemporaryFile, in UserTempFolder) of a temporary
// file of this run: prefix, this run's mark, "-XXXXXX.", extension. Empty
// when the run's lock cannot be made (the caller then names its file as it
// can; such a file is never removed by another run).
QString RunTempFileTemplate(const QString& prefix, const QString& extension);

// Removes from the user's temporary folder the files named after a run's
// lock (made by RunTempFileTemplate with that prefix, and what a write of
// one left half way beside it) whose run ended, and their lock files.
// Returns how many files went.
int RemoveTempFilesOfEndedRuns(const QString& prefix);
