// The plug-in's one error value, read by host programs through
// vor_GetImageTransError.  One value for the whole library, 0 at load,
// written on the host's thread without a lock.
#ifndef PT_TRANS_ERROR_H
#define PT_TRANS_ERROR_H

#include <cstdint>

constexpr int16_t kTransOK = 0;
constexpr int16_t kTransFailed = -108;  // 0xFF94
// 0xFFCE: a nil picture for a turn, an argument out of range.
constexpr int16_t kTransBadArgument = -50;

extern int16_t gImageTransError;

#endif
