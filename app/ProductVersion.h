#pragma once
// The product version: the installation's own record when it has one, else
// the version the program was built as.
#include <QString>

// Short form "major.minor", long form "major.minor.build.revision".
QString GetProductVersion(bool shortForm);
