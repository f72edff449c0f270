#pragma once
// What the main frame and the windows it opens use of the program: the
// resources, the user settings, the customisation lock, the documents and
// the program's moments the frame follows.
// The application owns each of them for as long as it runs and lends them,
// through this, to the frame it makes; the frame lends them on to its bars
// and dialogs. None of them knows the application or the frame.
#include "app/CustomizationLock.h"
#include "app/ProgramResources.h"

struct CustomSettings;
class ProgramMoments;
namespace kv::framework {
class DocManager;
class Document;
}  // namespace kv::framework

struct ProgramParts {
    const ProgramResources& resources;
    // The settings of the section "Custom" as the user edits them.
    CustomSettings& settings;
    CustomizationLock& lock;
    kv::framework::DocManager& docManager;
    // The one document the frame shows.
    kv::framework::Document& document;
    // Start-up finished, a document made or opened: the frame reacts on its own.
    ProgramMoments& moments;
};
