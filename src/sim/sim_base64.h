// Standard Base64 (A-Z, a-z, 0-9, '+', '/', '=' padding), as the
// instruments keep their user records.
#pragma once

#include <string>

std::string EncodeBase64(const std::string& bytes);
// Whether `text` is well-formed Base64: whole groups of four characters of
// the alphabet, padding only at the end.
bool IsBase64(const std::string& text);
