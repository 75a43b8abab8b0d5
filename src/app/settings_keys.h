// Where the updater keeps its settings in the user's settings store: a key
// of its own and one of the feedback form's, both under the maker's name. On
// Windows they are the registry keys "Software\<organization>\<application>"
// below the current user, whichever store (QSettings or the registry store)
// writes them.
#pragma once

inline constexpr const char* kSettingsOrganization = "Orvalis Devices, Inc";
// The updater's key: FindAllComms, VerboseLog, CommPort and the web settings.
inline constexpr const char* kSettingsApplication = "OrvaBSL";
// The production record's file, under the updater's key ("" or missing:
// none); the main window's runs and the station's append to it.
inline constexpr const char* kKeyProductionRecord = "ProductionRecord";
// The feedback form's key: the contact details it remembers.
inline constexpr const char* kFeedbackSettingsApplication = "FeedbackForm";
