#pragma once
#include <QString>

// Whether the application runs, or hands over to the launcher of the bundle around it.
namespace EntryDecision {
// True for a non-empty ASCII first argument (the launcher passes one ending in "*imwarxbvxq*").
bool runsNormally(int argc, const char* const* argv);
// The outer bundle: the application's own bundle path less its last three components.
QString outerBundleOf(const QString& innerBundle);
// Asks the outer bundle's launcher to start; true when it started.
bool DOVarRunLoader(const QString& innerBundle);
}  // namespace EntryDecision
