// The plug-in's entry point and the constant records it registers.
//
// The records are part of the library, never changed or freed, so the host
// may keep referring to them while the library is loaded.  Every field is
// one 32-bit word (the plug-in is 32-bit code); texts are NUL-terminated
// ASCII given by address.  Windows only.
#ifndef PT_REGISTRATION_H
#define PT_REGISTRATION_H

#include <cstddef>
#include <cstdint>

#include "host_calls.h"

// One method: the function the host calls, a second function (always 0
// here), and the declaration text the host reads the method's name,
// parameters and result type from.
struct MethodRecord {
  const void* function;
  const void* secondFunction;
  const char* declaration;
};

// The version of the host's record layout that these records follow: the
// class-extension record's first word, and what RegisterPluginVersion is
// told.  Not the product's version, which is in the version resource.
constexpr uint32_t kHostRecordVersion = 5;
// Words in the class-extension record; the host's record may be read
// further than the words this plug-in fills, so the tail is zero.
constexpr size_t kClassExtensionWords = 32;

// The extension of a host class: version, class name, seven zero words,
// the first of `methodCount` consecutive method records and their count,
// then zero words to the end.
struct ClassExtensionRecord {
  uint32_t version;
  const char* className;
  uint32_t reserved3to9[7];
  const MethodRecord* methods;
  uint32_t methodCount;
  uint32_t reserved12on[kClassExtensionWords - 11];
};

static_assert(sizeof(void*) == 4, "the registration records are 32-bit words");
static_assert(sizeof(MethodRecord) == 12, "a method record is 3 words");
static_assert(offsetof(ClassExtensionRecord, className) == 4, "class name is word 2");
static_assert(offsetof(ClassExtensionRecord, methods) == 36, "method records are word 10");
static_assert(offsetof(ClassExtensionRecord, methodCount) == 40, "method count is word 11");
static_assert(sizeof(ClassExtensionRecord) == 4 * kClassExtensionWords, "whole words only");

extern const MethodRecord gErrorMethod;
// The Picture extension's methods, the one list of them; their number is
// the table's own (gPictureExtension.methodCount).
extern const MethodRecord gPictureMethods[];
extern const ClassExtensionRecord gPictureExtension;

// Registers gPictureExtension, then gErrorMethod.  The host's answers are
// ignored; a registration the host does not offer is skipped.
void RegisterImageMethods();

// The library's one export, called once by the host after loading: stores
// the resolver, tells the host the plug-in's version, registers the methods.
extern "C" void __cdecl REALPluginMain(HostResolver resolver);

#endif
