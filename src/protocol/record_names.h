// The names records carry in their texts, and the order of names. A user
// record's text is Base64 of a tab-separated line whose fourth field is the
// name; an equation record's first word is its name. The texts come from
// the instrument or the settings file: every function here stops at the
// end of the text it is given and never writes past the size it is given.
#pragma once

#include <cstddef>
#include <string_view>

// Longest name of a user record and of an equation record.
constexpr size_t kUserNameLength = 9;
constexpr size_t kEquationNameLength = 20;

// Decodes standard Base64, four characters to three bytes from the start of
// `text` to its end. Padding, characters outside the alphabet and the
// missing characters of a short last group count as zero bits, so every
// text decodes to something. Writes at most size - 1 bytes into `line`
// (size > 0), terminates them and returns how many were written; a zero
// bit pattern decodes to a zero byte, which ends the line for its readers.
size_t DecodeBase64Text(std::string_view text, char* line, size_t size);

// A user record's name into `name` (room for size characters with the
// terminator): the decoded line's text after its third tab up to the next
// tab, at most 9 characters; empty when the line has fewer than three tabs.
void UserRecordName(std::string_view text, char* name, size_t size);

// An equation record's name into `name`: the text up to its first blank, at
// most 20 characters, with '_' standing for a blank and '`' for a comma.
void EquationRecordName(std::string_view text, char* name, size_t size);

// Whether `first` sorts before `second`. Names compare case-insensitively,
// character by character, over at most 32 characters. A name sorts before
// another when it ends first or at the same place (equal names sort before
// each other, so sorting puts records of equal name in reverse of their
// former order), or when its character is smaller at the first difference;
// names equal over 32 characters do not.
bool RecordNameSortsBefore(const char* first, const char* second);
