#pragma once
#include "FileObj.h"

#include <atomic>

// Turns the screen's chosen items into a run list in which every folder comes after its contents.
// Pure file-system reads: call it off the GUI thread.
namespace RunListBuilder {

// Appends the contents of a folder item, depth first, each folder after its own contents. Links
// are never followed, pseudo file systems and other file systems are never entered. Returns false
// when cancelled.
bool eumeAllArrWithFileObj(const FileObj& folder, FileObjList& runList,
                           const std::atomic_bool* cancel = nullptr);

// The ticked items in list order, each folder (but a chosen application bundle, removed whole)
// preceded by its expansion. Returns an empty list when cancelled.
FileObjList assemble(const FileObjList& chosen, const std::atomic_bool* cancel = nullptr);

}  // namespace RunListBuilder
