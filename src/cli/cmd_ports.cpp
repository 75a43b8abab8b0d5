// orvabsl-cli ports [--all]: the serial ports the updater can use, as the
// port list of the main window shows them.
#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

#include "cli_commands.h"
#include "orva_serial.h"
#include "port_enum.h"

namespace {

constexpr const char* kNoPorts = "No Comm Ports Found";

int RunPorts(CliContext& context, bool all) {
  OrvaSerial link(&context.log());
  std::vector<PortEntry> table(kPortTableSize);
  // Count goes in as the room in the table and comes back as the number of entries filled, to
  // which the table is then cut.
  int32_t count = kPortTableSize;
  int32_t result = CommPortEnum(&link, table.data(), &count, all, context.portOptions());
  // After a failure count may still hold the table's capacity, which would list blank entries;
  // zero makes the list empty.
  if (result < 0) count = 0;
  table.resize(static_cast<size_t>(count));

  // Made as an array from the start so that no ports give [] in the JSON, not null.
  nlohmann::json ports = nlohmann::json::array();
  for (const PortEntry& entry : table)
    ports.push_back({{"name", entry.portName},
                     {"display", entry.displayName},
                     {"number", entry.portNumber},
                     {"access", entry.access}});

  std::ostringstream text;
  if (result < 0) {
    text << "orvabsl-cli: cannot list the serial ports (error " << result << ")\n";
  } else if (table.empty()) {
    text << kNoPorts << '\n';
  } else {
    // The second column starts two blanks after the longest name. With names of 5 and 7 characters
    // the shorter is followed by 7 - 5 + 2 = 4 blanks and the longer by 2. Width is at least every
    // name's size, so the unsigned subtraction can't wrap.
    size_t width = 0;
    for (const PortEntry& entry : table) width = std::max(width, entry.portName.size());
    for (const PortEntry& entry : table) {
      text << entry.portName << std::string(width - entry.portName.size() + 2, ' ') << entry.displayName << '\n';
    }
  }
  return context.Finish(result, nlohmann::json{{"ports", ports}}, text.str());
}

}  // namespace

CliRun SetupPortsCommand(CLI::App& command) {
  // On the heap and shared, since the parser writes the flag after this function has returned.
  auto all = std::make_shared<bool>(false);
  command.add_flag("--all", *all, "also try the numbered ports the system does not list (ttyS0 to ttyS15; COM1 to COM16 on Windows)");
  return [all](CliContext& context) { return RunPorts(context, *all); };
}
