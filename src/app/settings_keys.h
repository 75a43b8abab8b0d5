// Where the updater keeps its settings in the user's settings store: a key
// of its own and one of the feedback form's, both under the maker's name. On
// Windows they are the registry keys "Software\<organization>\<application>"
// below the current user, whichever store (QSettings or the registry store)
// writes them.
#pragma once

inline constexpr const char* kSettingsOrganization = "Orvalis Devices, Inc";
// The updater's key: FindAllComms, VerboseLog, CommPort and the web settings.
inline constexpr const char* kSettingsApplication = "OrvaBSL";
// The feedback form's key: the contact details it remembers.
inline constexpr const char* kFeedbackSettingsApplication = "FeedbackForm";
