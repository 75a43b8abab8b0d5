// The maker's web host and support address, and the contact block and
// ownership notice the Help and About boxes show. The web services' default
// settings and the notices' addresses come from here.
#pragma once

#include <string>

inline constexpr const char* kMakerWebHost = "www.orvalis.com";
inline constexpr const char* kMakerSupportAddress = "support@orvalis.com";

// The maker's web site: scheme and host.
inline std::string MakerWebSite() { return std::string("https://") + kMakerWebHost; }

inline std::string MakerContactBlock() {
  return std::string(
             "Orvalis Devices, Inc\n"
             "1200 Research Way\n"
             "Logan, UT 84321 USA\n"
             "Phone: +1 435 555 0142 or +1 800 555 0199\n"
             "Fax: +1 435 555 0143\n") +
         kMakerSupportAddress + "\n" + kMakerWebHost;
}

inline constexpr const char* kOwnershipNotice = "Copyright (c) Orvalis Devices, Inc. All rights reserved.";
