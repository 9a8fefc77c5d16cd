#pragma once
#include <functional>

// Runs body against a private X server: an Xvfb of its own on a free display number, with Qt's
// xcb platform. Returns body's result, or 2 when Xvfb did not start. The server ends with body.
int runOnPrivateXServer(const std::function<int()>& body);
