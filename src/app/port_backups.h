// The names of the settings backup files. Two instruments of one kind must
// never share a backup file, so each is named after its instrument's serial
// number; the port's journal (run_journal.h) records which backup belongs to
// the instrument on that port.
#pragma once

#include <string>

class Orva_protocol;

// `text` as one part of a file name: letters, digits, '-' and '_' are kept,
// every other byte becomes '_' (an instrument's serial number or a port name
// can never reach another folder or hide the file).
std::string FileNamePart(const std::string& text);

// "<folder>/<name>.<serial number>.settings.txt".
std::string SerialBackupFileName(const std::string& folder, const std::string& name, const std::string& serialNumber);

// "<folder>/<name>.port-<port>.settings.txt": where a capture goes before
// the serial number is known, and stays for an instrument without one.
std::string PortBackupFileName(const std::string& folder, const std::string& name, const std::string& port);

// "<folder>/<name>.port-<port>.capture.tmp": where the capture goes until
// the serial number it read names it.
std::string CaptureFileName(const std::string& folder, const std::string& name, const std::string& port);

// The serial number the session's last capture read; "" when it read none.
std::string CapturedSerialNumber(const Orva_protocol& session);
