// What the user is told when settings written back to an instrument from a
// backup file did not all go back: after an update and after a restore the
// user chose.
#pragma once

#include <cstdint>
#include <string>

// The "Settings Error" box text for the restore's result `r` ("" when all
// went back). `partly`: the backup holds only some of the settings.
std::string RestoreFailureText(const std::string& caption, const std::string& name, int32_t r, bool partly);
