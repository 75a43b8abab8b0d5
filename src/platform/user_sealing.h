// Sealing of short secrets for the user running the updater: a value sealed
// opens again only for that user with the same key, and an edited one does
// not open at all. On POSIX systems the key is a random key in a file that
// only the user may read, made on first use; a system that protects each
// user's data itself seals with that instead and keeps no key file.
#pragma once

#include <string>
#include <string_view>

// The kinds of sealing; each system uses one, and knows the others' values
// only as values it cannot open.
enum class SealingKind {
  KeyFile,         // an authenticated secret-key box, the key in `keyFile`
  UserProtection,  // the system's protection of the user's data
};

// The sealing of this system.
SealingKind OwnSealing();

enum class SealingResult {
  Done,
  NoKey,        // no key can be made, stored or loaded, or no sealing works here
  DoesNotOpen,  // the text was not sealed with this key, or was changed since
  DamagedKey,   // the key file is there but holds no whole key (empty, cut
                // short, or longer than a key)
};

// Seals `plain` into printable text (Base64). With a key file, the file and
// its folder (private to the user) are made when missing; runs sealing at the
// same time share one key. Done, NoKey or DamagedKey. A damaged key file is
// never replaced: it stays as it is until the user removes it (a new key is
// then made) or puts a good copy back, which opens every value sealed with
// it again; a key made over it would make that copy useless.
SealingResult SealForUser(const std::string& keyFile, std::string_view plain, std::string* text);

// Opens text that SealForUser made: Done with the value in `plain`, else
// `plain` is left empty. Opening never makes a key: without one the text
// does not open; with a damaged one it gives DamagedKey.
SealingResult OpenForUser(const std::string& keyFile, std::string_view text, std::string* plain);
