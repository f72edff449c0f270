#pragma once
// Helpers every test may use: the sample data, a scratch folder, the program's
// read-only data folder.
#include <string>

namespace kv::test {

// The folder of the sample data laid out by scripts/fetch-sample-data.sh
// ($KESTRAVA_DATA/samples). Fails the current test when it is missing.
std::string samplesDir();
// A file of the sample folder, for instance samplePath("world.gpkg"). Fails the
// current test (with a hint to run the setup script) when the file is missing.
std::string samplePath(const std::string& name);
// A fresh empty folder, removed when the test program ends.
std::string scratchDir();
// The repository's root folder (for data/ and resources/ in tests).
std::string sourceDir();

}  // namespace kv::test
