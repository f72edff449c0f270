#pragma once
// Every key of the settings store the program reads or writes, in one place.
// The paths are those other programs and earlier versions use (keys compare
// without regard to case), so they must not change; a new setting gets its key
// here, never as a literal where it is used.
namespace kv::registry::keys {

// The product's own branch (machine-wide: version, companion programs).
inline constexpr const char* kProduct = "Software\\Morvanta\\Kestrava Desktop";
// The user's profile of the program (window places, options, recent files).
inline constexpr const char* kProfile = "Software\\Morvanta\\Kestrava Desktop\\Kestrava10";
// Options of the image analysis window.
inline constexpr const char* kOtherOptions = "Software\\Morvanta\\Kestrava Desktop\\OtherOptions";
// The company's branch, under which companion programs keep their keys.
inline constexpr const char* kCompany = "Software\\Morvanta\\";
// Registered classes, per user and per machine.
inline constexpr const char* kClasses = "Software\\Classes";
inline constexpr const char* kClassesPrefix = "Software\\Classes\\";
inline constexpr const char* kUserClassIds = "Software\\Classes\\CLSID";
// The file-geodatabase module's own settings (its language).
inline constexpr const char* kFileGdbCustom = "Software\\Kestrava\\KvFileGDB\\Custom";
// Where a Python 2.7 installation says it is (64-bit machines, then the user's).
inline constexpr const char* kPythonInstallMachine = "Software\\WOW6432Node\\Python\\PythonCore\\2.7\\InstallPath";
inline constexpr const char* kPythonInstallUser = "Software\\Python\\PythonCore\\2.7\\InstallPath";

}  // namespace kv::registry::keys
