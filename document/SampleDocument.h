#pragma once
// The bundled sample document: world countries, cities and rivers in one map
// frame, the Landsat scene in a second. Data paths are stored relative to the
// document, so the document works wherever the sample folder is.
#include <QString>

// Registers the engine classes documents store (idempotent).
void RegisterDocumentClasses();
// Writes the document to outputPath from the files in samplesDir; false with
// the reason in *error.
bool BuildSampleDocument(const QString& samplesDir, const QString& outputPath, QString* error = nullptr);
