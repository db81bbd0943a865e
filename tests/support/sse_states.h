// The SSE states a host may leave behind when it calls the rotation, for
// the tests that run it under each (natively and through the DLL), and the
// two instructions that read and set MXCSR.  x86 only.
#ifndef PT_TEST_SSE_STATES_H
#define PT_TEST_SSE_STATES_H

#include <cstdint>
#include <ostream>

inline uint32_t Mxcsr() {
  uint32_t word;
  __asm__ __volatile__("stmxcsr %0" : "=m"(word) : : "memory");
  return word;
}

inline void SetMxcsr(uint32_t word) { __asm__ __volatile__("ldmxcsr %0" : : "m"(word) : "memory"); }

constexpr uint32_t kDefaultMxcsr = 0x1F80;  // nearest, every exception masked

struct SseState {
  const char* what;
  uint32_t mxcsr;
};

inline constexpr SseState kSseStates[] = {
    {"0x7F80: round toward zero", 0x7F80},
    {"0x3F80: round down", 0x3F80},
    {"0x5F80: round up", 0x5F80},
    {"0x9FC0: flush to zero and denormals are zero", 0x9FC0},
    {"0x1FBF: round to nearest, every flag already raised", 0x1FBF},
    {"0x3FBF: round down, every flag already raised", 0x3FBF},
    {"0x3FA1: round down, invalid and inexact already raised", 0x3FA1},
};

inline void PrintTo(const SseState& s, std::ostream* out) { *out << s.what; }

inline uint16_t X87ControlWord() {
  uint16_t word;
  __asm__ __volatile__("fnstcw %0" : "=m"(word) : : "memory");
  return word;
}

inline void X87SetControlWord(uint16_t word) {
  __asm__ __volatile__("fldcw %0" : : "m"(word) : "memory");
}

constexpr uint16_t kX87Default = 0x037F;  // 64-bit precision, nearest, all masked

// x87 control words a host may leave, every exception masked.
struct X87Word {
  const char* what;
  uint16_t word;
};
inline constexpr X87Word kX87Words[] = {
    {"x87 0x027F: 53-bit precision", 0x027F},
    {"x87 0x007F: 24-bit precision", 0x007F},
    {"x87 0x0F7F: round toward zero", 0x0F7F},
    {"x87 0x077F: round down", 0x077F},
};

#endif
