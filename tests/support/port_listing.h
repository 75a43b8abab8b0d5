// The port list as the suites read it: CommPortEnum into a table of stale
// entries, checking that every entry after the count comes back cleared.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port_enum.h"

struct PortListing {
  int32_t result = 0;
  std::vector<PortEntry> entries;
};

inline PortListing ListPorts(const PortEnumOptions& options, bool forceProbing, int32_t capacity = kPortTableSize,
                             OrvaSerial* link = nullptr) {
  std::vector<PortEntry> table(static_cast<size_t>(capacity), PortEntry{"stale", "stale", 99});
  int32_t count = capacity;
  PortListing listing;
  listing.result = CommPortEnum(link, table.data(), &count, forceProbing, options);
  for (int32_t i = count; i < capacity; ++i) {
    EXPECT_TRUE(table[i].portName.empty() && table[i].displayName.empty() && table[i].portNumber == 0)
        << "entry " << i << " after the count is not cleared";
  }
  table.resize(static_cast<size_t>(count));
  listing.entries = std::move(table);
  return listing;
}

inline std::vector<std::string> DisplayNames(const PortListing& listing) {
  std::vector<std::string> names;
  for (const auto& entry : listing.entries) names.push_back(entry.displayName);
  return names;
}
