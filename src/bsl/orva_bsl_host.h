// The loader host: holds the firmware image and drives the instruments'
// bootstrap loader (OrvaBSL) over the serial link it inherits: entering the
// loader, command frames, erasing, uploading the image and the vectors.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bsl_codes.h"
#include "builtin_image.h"
#include "orva_serial.h"
#include "printf_format.h"

struct TITextFault;

// The word "boot" must be given before the instrument starts its loader.
inline constexpr const char* kDefaultBootGuardWord = "OBSL";
// The pause before a command the loader did not take is sent again.
constexpr uint32_t kLoaderRetryPauseMs = 175;

// The application's progress hook: total and done in the operation's units,
// stage 1 while working and 2 once at the end, kind 'X' erasing or 'W'
// writing. Returning false asks the operation to stop (it ends with -40).
using LoaderProgress = std::function<bool(uint32_t total, uint32_t done, int32_t stage, char kind)>;

class OrvaBSLHost : public OrvaSerial {
 public:
  // Installs and checks `image` (the build's own by default); the outcome is
  // constructorResult(): 0, -60 or -101. The loader protocol's pauses and
  // time-outs run on `clock` (the system clock when null).
  explicit OrvaBSLHost(OrvaLog* log, const BuiltInImage& image = EmbeddedFirmwareImage(), LineClock* clock = nullptr);
  ~OrvaBSLHost() override;

  // ---- Firmware image and TI-Text files
  // Replaces the image with a TI-Text file: 1, -100, -60 or a negated errno.
  int32_t BSLLoadTIFile(const std::string& path);
  // Writes the image and vectors as a readable dump: 1 or a negated errno.
  int32_t BSLWriteTIFile(const std::string& path);
  // Sets description, instrument type and version number from a file name.
  void BSLParseFileName(const std::string& path);
  // Names the instrument type the loaded image is for (when its file name
  // did not tell).
  void SetInstrumentType(uint8_t type) { instrumentType_ = type; }

  // ---- Connection and frames
  // Opens the port, enters and attaches to the loader, reads its version.
  // Returns the loader version or a negative code.
  int32_t BSLConnect(const std::string& portName, int32_t baud, bool progress, uint32_t retries);
  // Probes for a running loader: -80 active, -81 waiting, -21 silent, or a
  // link error. Leaves the port open.
  int32_t BSLCheck(const std::string& portName, int32_t baud);
  // Starts the loader with "boot" and attaches at `baud`: 1 or a negative code.
  int32_t BSLInvocation(int32_t baud);
  // Closes the connection: 0 when none was open, else DSClose's result.
  int32_t BSLClose();
  // One frame with `count` numbers as four (or, with `fiveDigits`, five)
  // hex digits each. Returns the answer's length when accepted, or a code.
  int32_t BSLCommand(char letter, const uint32_t* numbers, uint32_t count, char awaited, char* answer,
                     uint32_t* milliseconds, bool fiveDigits);
  // One frame with a text payload (absent only for 'g').
  int32_t BSLCommand(char letter, const char* payload, uint32_t length, char awaited, char* answer,
                     uint32_t* milliseconds);

  // ---- Checks before the loader is started
  // Checks that every section of the image can be written with the run's
  // address width and stays out of the reserved area 0xFA00-0xFFDF, where the
  // instrument keeps what the host never erases. Returns 1, or -100 after
  // logging the first section that cannot be written (its address goes to
  // `badSection` when given).
  int32_t BSLCheckImage(bool fiveDigits, uint32_t* badSection = nullptr);

  // ---- Flash operations (on an attached loader)
  int32_t BSLSendAddress(uint32_t address, bool fiveDigits);
  int32_t BSLEraseINFO(uint32_t start, uint32_t segmentCount, uint32_t segmentSize, bool fiveDigits);
  int32_t BSLEraseFlash(uint32_t from, uint32_t to, bool fiveDigits);
  int32_t BSLSendFirmware(bool fiveDigits);
  int32_t BSLSendVectors();

  // ---- Settings
  void SetLoaderProgress(LoaderProgress hook) { progressHook_ = std::move(hook); }
  // Asked before each step of BSLConnect (each attempt of "boot", attach and
  // version request); true ends the connect with -40.
  void SetConnectStop(std::function<bool()> stopRequested) { stopRequested_ = std::move(stopRequested); }
  // The word the instruments' "boot" command requires: four letters A-Z.
  // Returns 1, or -11 (and keeps the old word) for anything else.
  int32_t SetBootGuardWord(const std::string& word);

  // ---- State
  int32_t constructorResult() const { return constructorResult_; }
  int32_t loaderVersion() const { return loaderVersion_; }
  const std::string& description() const { return description_; }
  int32_t firmwareVersion() const { return firmwareVersion_; }
  uint8_t instrumentType() const { return instrumentType_; }
  uint32_t imageLength() const { return imageLength_; }
  const char* imageText() const { return imageText_ ? imageText_.get() : ""; }
  const uint32_t* vectors() const { return vectors_; }
  bool imageFromFile() const { return imageFromFile_; }
  bool connected() const { return connected_; }
  uint32_t retries() const { return retries_; }

 private:
  void InstallBuiltInImage(const BuiltInImage& image);
  // Logs where a file refused as not valid TI-Text is damaged, when the
  // reader could name the place.
  void LogFault(const std::string& path, const TITextFault& fault) const;
  // Sends one block of the image (with retries and address re-sends).
  int32_t SendBlock(const char* block, uint32_t length, uint32_t address, bool fiveDigits);
  // Sends 'X' for one segment with retries.
  int32_t EraseSegment(uint32_t address, bool fiveDigits);
  // Calls the hook when the progress flag is set; true means go on.
  bool ReportProgress(uint32_t total, uint32_t done, int32_t stage, char kind);
  bool StopRequested() const { return stopRequested_ && stopRequested_(); }
  void Log(uint32_t level, const char* format, ...) const ORVA_PRINTF_FORMAT(3, 4);

  int32_t loaderVersion_ = 0;
  std::string description_;
  int32_t firmwareVersion_ = 0;
  uint8_t instrumentType_ = 0;
  int32_t constructorResult_ = 0;
  uint32_t imageLength_ = 0;
  std::unique_ptr<char[]> imageText_;
  uint32_t vectors_[kVectorCount] = {};
  bool connected_ = false;
  bool progress_ = false;
  uint32_t retries_ = 0;
  bool imageFromFile_ = false;
  std::unique_ptr<char[]> commandBuffer_;
  std::unique_ptr<char[]> payloadBuffer_;
  LoaderProgress progressHook_;
  std::function<bool()> stopRequested_;
  std::string bootGuardWord_ = kDefaultBootGuardWord;
};
