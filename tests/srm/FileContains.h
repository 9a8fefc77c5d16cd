#pragma once
#include <string>

// Whether needle occurs anywhere in the file at path (a raw volume image, read in large chunks).
bool fileContains(const std::string& path, const std::string& needle);
