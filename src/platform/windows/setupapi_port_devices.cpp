/*
 * Lists the present devices of the Windows "Ports" class with their port name, friendly name and
 * instance id, renames one of them and test-opens a port by name. ListDevices builds a device set,
 * then fills `listed_` and the caller's list in the same order, so an index into one fits the
 * other. WriteFriendlyName relies on that: it takes an index from the latest list and needs the
 * set still open. Listing again releases the old set, and earlier indexes no longer apply. A field
 * that cannot be read stays empty without dropping its device.
 */
#include <algorithm>
#include <cerrno>
#include <windows.h>
#include <setupapi.h>

#include "error_numbers.h"
#include "local_serial_port.h"
#include "port_devices.h"
#include "registry_values.h"
#include "wide_text.h"

namespace {

constexpr const wchar_t* kPortsClass = L"Ports";
constexpr const wchar_t* kPortNameValue = L"PortName";

// Text up to its first NUL.
std::string textOf(std::wstring buffer) {
  // Without a NUL, find gives npos, the largest size_t, so the whole buffer is kept; L"COM3\0\0"
  // is cut to its first 4 characters.
  buffer.resize(std::min(buffer.size(), buffer.find(L'\0')));
  return Utf8Text(buffer);
}

// "PortName" of the device's hardware key.
std::optional<std::string> readPortName(HDEVINFO set, SP_DEVINFO_DATA* device) {
  const HKEY key = SetupDiOpenDevRegKey(set, device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  // This call reports failure as INVALID_HANDLE_VALUE, not as a null key.
  if (key == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring name;
  const LONG status = ReadRegistryText(key, kPortNameValue, &name);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return Utf8Text(name);
}

std::optional<std::string> readFriendlyName(HDEVINFO set, SP_DEVINFO_DATA* device) {
  DWORD type = 0;
  DWORD bytes = 0;
  // Asking without a buffer is expected to fail with ERROR_INSUFFICIENT_BUFFER and give the size;
  // any other outcome, such as a device without this property, means no name.
  if (SetupDiGetDeviceRegistryPropertyW(set, device, SPDRP_FRIENDLYNAME, &type, nullptr, 0, &bytes) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) {
    return std::nullopt;
  }
  // The extra zero character ends the text even when the property was stored without its NUL.
  std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
  if (!SetupDiGetDeviceRegistryPropertyW(set, device, SPDRP_FRIENDLYNAME, &type, reinterpret_cast<BYTE*>(buffer.data()),
                                         static_cast<DWORD>(buffer.size() * sizeof(wchar_t)), nullptr) ||
      type != REG_SZ) {
    return std::nullopt;
  }
  return textOf(std::move(buffer));
}

std::optional<std::string> readInstanceId(HDEVINFO set, SP_DEVINFO_DATA* device) {
  DWORD length = 0;
  if (SetupDiGetDeviceInstanceIdW(set, device, nullptr, 0, &length) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      length == 0) {
    return std::nullopt;
  }
  std::wstring buffer(length + 1, L'\0');
  if (!SetupDiGetDeviceInstanceIdW(set, device, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr)) {
    return std::nullopt;
  }
  return textOf(std::move(buffer));
}

// The "Ports" class through the device installation interface (SetupAPI).
class SetupApiPortDevices : public PortDeviceList {
 public:
  ~SetupApiPortDevices() override { release(); }

  bool SystemVersion(WindowsVersion* version) override { return RunningWindowsVersion(version); }
  int32_t ListDevices(std::vector<PortDevice>* devices) override;
  int32_t WriteFriendlyName(size_t index, const std::string& name) override;
  int32_t OpenTest(const std::string& portName, LineOpenFailure* failure) override {
    return ProbeLocalSerialPort(portName, failure);
  }

 private:
  void release() {
    if (set_ != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(set_);
    set_ = INVALID_HANDLE_VALUE;
    listed_.clear();
  }
  // Adds the present devices of the classes named "Ports" to the set: 0, or
  // a negated error number.
  int32_t gatherDevices();

  // INVALID_HANDLE_VALUE means no set is held, which lets release() run repeatedly.
  HDEVINFO set_ = INVALID_HANDLE_VALUE;
  std::vector<SP_DEVINFO_DATA> listed_;  // the devices of the last list, by index
};

int32_t SetupApiPortDevices::gatherDevices() {
  DWORD classCount = 0;
  // With no room for class ids this only counts them, so ERROR_INSUFFICIENT_BUFFER is the normal
  // answer when there are some.
  if (!SetupDiClassGuidsFromNameW(kPortsClass, nullptr, 0, &classCount) &&
      GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return LastNegatedErrorNumber();
  }
  // Made before the count is looked at, so that with no classes ListDevices still has a valid,
  // empty set to enumerate.
  set_ = SetupDiCreateDeviceInfoList(nullptr, nullptr);
  if (set_ == INVALID_HANDLE_VALUE) return LastNegatedErrorNumber();
  // No class of that name: no devices.
  if (classCount == 0) return 0;
  std::vector<GUID> classes(classCount);
  if (!SetupDiClassGuidsFromNameW(kPortsClass, classes.data(), classCount, &classCount)) return LastNegatedErrorNumber();
  classes.resize(std::min<size_t>(classes.size(), classCount));
  for (const GUID& deviceClass : classes) {
    // Given an existing set, the call adds to it, so the devices of all the classes end up in
    // `set_`.
    if (SetupDiGetClassDevsExW(&deviceClass, nullptr, nullptr, DIGCF_PRESENT, set_, nullptr, nullptr) ==
        INVALID_HANDLE_VALUE) {
      return LastNegatedErrorNumber();
    }
  }
  return 0;
}

int32_t SetupApiPortDevices::ListDevices(std::vector<PortDevice>* devices) {
  devices->clear();
  release();
  const int32_t gathered = gatherDevices();
  if (gathered < 0) {
    release();
    return gathered;
  }
  for (DWORD index = 0;; ++index) {
    SP_DEVINFO_DATA device{};
    // SetupAPI refuses the structure unless its size is filled in.
    device.cbSize = sizeof device;
    if (!SetupDiEnumDeviceInfo(set_, index, &device)) break;  // ERROR_NO_MORE_ITEMS
    listed_.push_back(device);
    devices->push_back(
        {readPortName(set_, &device), readFriendlyName(set_, &device), readInstanceId(set_, &device)});
  }
  return 0;
}

int32_t SetupApiPortDevices::WriteFriendlyName(size_t index, const std::string& name) {
  if (index >= listed_.size()) return -EINVAL;
  const std::wstring wide = WideText(name);
  // The size is in bytes and includes the NUL: a name of 4 UTF-16 units takes (4 + 1) * 2 = 10.
  const DWORD bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
  if (!SetupDiSetDeviceRegistryPropertyW(set_, &listed_[index], SPDRP_FRIENDLYNAME,
                                         reinterpret_cast<const BYTE*>(wide.c_str()), bytes)) {
    return LastNegatedErrorNumber();
  }
  return 1;
}

}  // namespace

std::unique_ptr<PortDeviceList> SystemPortDeviceList() { return std::make_unique<SetupApiPortDevices>(); }
