// The shared forms of the setting members: one form for the many members
// that read and write one text or one number with "get"/"set", one for the
// two coordinates, and one for the five values of the sensor ports. A member
// is a description (commands, parse rule, limits, messages) handed to the
// form's runner; what only one member does stays in that member.
#pragma once

#include <cstdint>

#include "humo_protocol.h"
#include "member_answers.h"

// What a member needs of the instrument.
enum class Need : uint8_t {
  Nothing,
  Capability,          // the capability bits of `capability`
  Cellular,            // a Tl30 whose trait shows a cellular modem
  NewFirmwareToWrite,  // writing only, on firmware with the "get"/"set" syntax
};

// What confirms a write.
enum class WriteConfirm : uint8_t {
  Ok,             // "OK"
  OkOrOldPrompt,  // "OK" from new firmware, "\r>" from old firmware
};

struct SettingForm {
  Need need = Need::Nothing;
  uint32_t capability = 0;

  const char* setFormat = nullptr;  // one "%s" (text) or "%d" (number), ending in "\r"
  WriteConfirm confirm = WriteConfirm::Ok;
  int32_t refusalGives = -34;    // -12 where a refused write is reported as such
  bool refuseNegative = false;   // a negative number is not sent (-11)

  const char* getCommand = nullptr;
  const char* fallbackGet = nullptr;  // asked when the instrument refuses getCommand
  ValueAt at = ValueAt::Start;
  bool promptMeansEmpty = false;  // a value starting with '>' gives -31
  TextShape shape = TextShape::Line;
  uint32_t maxChars = 0;          // text: the field's width less its terminator
  int32_t notFound = -30;
  bool repeatRead = false;        // read again, up to tries times, until a value is found
  int32_t emptyAnswerEnds = 0;    // non-zero: an empty answer returns this at once, unlogged
  uint32_t answerSize = 32;

  // Messages: set and found take the value and the milliseconds; the
  // failure message the code and the milliseconds.
  const char* setMessage = nullptr;
  const char* foundMessage = nullptr;
  const char* fallbackFoundMessage = nullptr;
  const char* notFoundMessage = nullptr;  // takes the milliseconds; may be absent
  const char* failedMessage = nullptr;
};

// Reads (mode other than 1) or writes (mode 1) a text field of the channel's
// record, which holds maxChars + 1 bytes. A text to write that holds a
// control character is refused (-11): it would end the command early and
// start another. The values of secret settings are logged as "******".
int32_t RunTextSetting(Humo_Protocol& channel, const SettingForm& form, char* field, int mode);
// The same for a number field.
int32_t RunNumberSetting(Humo_Protocol& channel, const SettingForm& form, int32_t* field, int mode);

// The latitude and the longitude: written with five decimals, cleared on the
// instrument by an empty value when the field is 0.0.
struct CoordinateForm {
  double limit;              // the largest magnitude: 90 degrees of latitude, 180 of longitude
  const char* setFormat;     // "%+.5f"
  const char* clearCommand;  // sent for 0.0
  const char* getCommand;
  const char* setMessage;
  const char* foundMessage;
  const char* notFoundMessage;
  const char* failedMessage;
};
int32_t RunCoordinateSetting(Humo_Protocol& channel, const CoordinateForm& form, double* field, int mode);

// Five values, one per sensor port.
struct PortValuesForm {
  uint32_t capability;
  uint8_t valueWithoutCapability;  // what a read stores when the instrument lacks the capability
  const char* setFormat;           // five "%d"
  const char* getCommand;
  const char* setMessage;          // five values and the milliseconds
  const char* foundMessage;
  const char* shortMessage;        // the count read, 5, the milliseconds
  const char* failedMessage;
};
int32_t RunPortValuesSetting(Humo_Protocol& channel, const PortValuesForm& form, uint8_t* field, int mode);

// Milliseconds of the channel's clock since `start` (a reading of it), for the messages.
int ElapsedSince(const Humo_Protocol& channel, uint32_t start);
