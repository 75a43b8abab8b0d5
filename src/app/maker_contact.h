// The maker's contact block and ownership notice, shown in the Help and
// About boxes.
#pragma once

inline constexpr const char* kMakerContactBlock =
    "Orvalis Devices, Inc\n"
    "1200 Research Way\n"
    "Logan, UT 84321 USA\n"
    "Phone: +1 435 555 0142 or +1 800 555 0199\n"
    "Fax: +1 435 555 0143\n"
    "support@orvalis.com\n"
    "www.orvalis.com";

inline constexpr const char* kOwnershipNotice = "Copyright (c) Orvalis Devices, Inc. All rights reserved.";
