// The loader host as the loader commands of orvabsl-cli set it up: the
// build's image checked, or a TI-Text file loaded in its place, and the boot
// guard word from the environment.
#pragma once

#include <cstdint>
#include <string>

#include "cli_context.h"
#include "orva_bsl_host.h"

// The environment variable that overrides the boot guard word.
constexpr const char* kBootWordVariable = "ORVABSL_BOOT_WORD";

// Prepares `host`: the environment's loader pauses, its construction
// result, then `firmwareFile` when it is not empty. Returns 1, or the failing code after reporting it through the
// context (the return value of Finish is then in `exitStatus`).
int32_t PrepareLoaderHost(CliContext& context, OrvaBSLHost& host, const std::string& firmwareFile, int* exitStatus);

// Takes the boot guard word from kBootWordVariable when it is set: 1, or -11
// after reporting a word that is not four letters A-Z.
int32_t ApplyBootWord(CliContext& context, OrvaBSLHost& host, int* exitStatus);
// The same without reporting: -11 with what is wrong in `error`.
int32_t TakeBootWord(OrvaBSLHost& host, std::string* error);

// A person's description of a loader result code.
std::string LoaderResultText(int32_t code);

// When opening `port` failed for lack of permission, a line on how to get
// access; "" otherwise.
std::string PortAccessNote(LineOpenFailure failure, const std::string& port);
