// Marks a function that takes a printf format and its arguments, so that the
// compiler checks them. With MinGW-w64 the C++ library formats through
// MinGW's own printf (C99: %zu, %lld), which the compiler knows as
// gnu_printf; plain printf would be checked against the older formats of
// Microsoft's C library there.
#pragma once

#if defined(__MINGW32__)
#define ORVA_PRINTF_FORMAT(formatIndex, firstArgument) \
  __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#else
#define ORVA_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#endif
