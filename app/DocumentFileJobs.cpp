/*
 * Keeps the print and export hooks as function-local statics, made empty on first call and
 * returned by reference so that they can be assigned.
 */
#include "app/DocumentFileJobs.h"

std::function<bool(const QString&, QPrinter&, QString*)>& DocumentFilePrinter()
{
    static std::function<bool(const QString&, QPrinter&, QString*)> printer;
    return printer;
}

std::function<bool(const QString&, const DocumentFileExport&, QString*)>& DocumentFileExporter()
{
    static std::function<bool(const QString&, const DocumentFileExport&, QString*)> exporter;
    return exporter;
}
