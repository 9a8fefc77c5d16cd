#pragma once

// Per-user preferences kept apart from the bundle's settings file.
namespace UserDefaults {
// The chosen erasure level as a pass count (1, 2, 3, 7 or 35); 0 when never set.
int eraserTimes();
void setEraserTimes(int passes);
}  // namespace UserDefaults
