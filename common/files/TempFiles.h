#pragma once
// Temporary files of the program. They live in the user's private temporary
// folder (UserTempFolder), never under a guessable name in a shared folder.
#include <QString>

// A path for a temporary file named prefix + local time ("%m%d%H%M%S") + "." +
// extension, made unique with MakeUniquePath. The file is not created.
QString MakeTempFilePath(const QString& extension, const QString& prefix);
