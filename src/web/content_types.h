// The content type a file is sent with, by its name's extension.
#pragma once

#include <string>

// The type for the extension of `fileName` (letters in any case); the
// generic "application/octet-stream" for an extension not listed and for a
// name without one.
std::string ContentTypeOf(const std::string& fileName);
