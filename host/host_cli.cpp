// pthost commands:
//   pthost info PLUGIN.dll        the DLL's version resource; load, call
//                                 REALPluginMain, list what the plug-in
//                                 asked for and registered
//   pthost copy IN OUT            read a picture into the host and write it
//                                 back as a 24-bit .png or .bmp file
//   pthost run PLUGIN.dll IN|nil METHOD [ARG...] [OUT]
//                                 call one registered method on the picture
//   pthost demo PLUGIN.dll DIR [IN]
//                                 every method on a sample picture
// Pictures are read and written by picture_file (Windows' codecs).
#include "host_cli.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "host_core.h"
#include "host_demo.h"
#include "host_memory.h"
#include "host_methods.h"
#include "host_version.h"
#include "picture_file.h"

namespace {

// The exit statuses, as the usage text lists them.  3 is left out: it is
// what the C++ runtime gives a program that aborts.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoMemory = 4;

// Prints a line for each picture the host could not make for the plug-in
// (the method then gave nil).  One it had no memory for makes the status
// kExitNoMemory (HostCommandMain sees the failure); one of a size it does not
// hold is an outcome like REALbasic's own nil, and leaves the status alone.
void PrintUnmade(std::ostream& err) {
  for (const std::string& line : HostUnmadePictures()) err << "pthost: " << line << "\n";
}

void PrintMethod(std::ostream& out, const HostMethodInfo& method) {
  out << "    " << (method.declaration ? method.declaration : "(no declaration)") << "\n";
}

// A DLL without a version resource is reported as a result on `out` and does not change the exit
// code of the info command.
void PrintVersion(const char* path, std::ostream& out) {
  HostVersionInfo version;
  std::string error;
  if (!HostReadVersion(path, &version, &error)) {
    out << "version resource: none (" << error << ")\n";
    return;
  }
  out << "version resource (" << version.translation << "):\n";
  if (!version.fixedFileVersion.empty())
    out << "  file version " << version.fixedFileVersion << "\n";
  for (const auto& entry : version.strings)
    out << "  " << entry.first << ": " << entry.second << "\n";
}

int CommandInfo(const char* path, std::ostream& out, std::ostream& err) {
  HostReset();
  HostPlugin plugin;
  std::string error;
  if (!HostPluginLoad(path, &plugin, &error)) {
    err << "pthost: " << error << "\n";
    return kExitFailed;
  }
  out << "plug-in " << path << "\n";
  PrintVersion(path, out);
  out << "asked for:";
  for (const std::string& name : HostAskedNames()) out << " " << name;
  out << "\n";
  // A reference to the host's live registry, not a copy: HostPluginUnload empties it, so
  // everything below is printed first.
  const HostRegistry& registry = HostRegistered();
  for (int32_t version : registry.pluginVersions) out << "plug-in version " << version << "\n";
  for (const void* record : registry.classExtensions) {
    HostClassInfo info = HostDecodeClassExtension(record);
    out << "class extension of " << (info.className ? info.className : "(no name)") << ", "
        << info.methods.size() << " methods:\n";
    for (const HostMethodInfo& method : info.methods) PrintMethod(out, method);
  }
  if (!registry.methods.empty()) out << "global methods:\n";
  for (const void* record : registry.methods) PrintMethod(out, HostDecodeMethod(record));
  HostPluginUnload(&plugin);
  return kExitOk;
}

int CommandCopy(const char* from, const char* to, std::ostream& out, std::ostream& err) {
  HostReset();
  PixelImage image;
  std::string error;
  if (!PictureFileWritable(to, &error)) {
    err << "pthost: " << error << "\n";
    return kExitUsage;
  }
  if (!PictureFileRead(from, &image, &error)) {
    err << "pthost: " << error << "\n";
    return kExitFailed;
  }
  const int32_t width = image.width, height = image.height;
  HostPicture picture = HostPictureNew(std::move(image));
  if (!picture) {
    err << "pthost: " << from << ": could not make its picture: out of memory\n";
    return kExitNoMemory;
  }
  bool written = PictureFileWrite(to, *HostPictureImage(picture), &error);
  HostPictureFree(picture);
  if (!written) {
    err << "pthost: " << error << "\n";
    return kExitFailed;
  }
  out << to << ": " << width << " x " << height << " pixels, 24-bit\n";
  return kExitOk;
}

// Loads the plug-in for a command; false with the reason printed.
bool LoadFor(const char* path, HostPlugin* plugin, std::ostream& err) {
  // Must come before the load: REALPluginMain registers its methods during HostPluginLoad, and a
  // later reset would drop them.
  HostReset();
  std::string error;
  if (HostPluginLoad(path, plugin, &error)) return true;
  err << "pthost: " << error << "\n";
  return false;
}

int CommandRun(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // argv: pthost run PLUGIN IN METHOD [ARG...] [OUT]
  HostPlugin plugin;
  if (!LoadFor(argv[2], &plugin, err)) return kExitFailed;
  int status = kExitOk;
  std::string error;
  HostMethod method;
  HostMethod errorMethod;
  HostPicture self = nullptr;
  std::vector<std::string> arguments(argv + 5, argv + argc);
  std::string outPath;
  if (!HostFindMethod(argv[4], &method)) {
    err << "pthost: the plug-in registered no method " << argv[4] << "\n";
    status = kExitUsage;
  } else if (arguments.size() == method.parameters.size() + 1) {
    outPath = arguments.back();
    arguments.pop_back();
    if (!PictureFileWritable(outPath, &error)) {
      err << "pthost: " << error << "\n";
      status = kExitUsage;
    }
  }
  if (status == kExitOk && std::strcmp(argv[3], "nil") != 0) {
    PixelImage image;
    if (!PictureFileRead(argv[3], &image, &error)) {
      err << "pthost: " << error << "\n";
      status = kExitFailed;
    } else if (!(self = HostPictureNew(std::move(image)))) {
      err << "pthost: " << argv[3] << ": could not make its picture: out of memory\n";
      status = kExitNoMemory;
    }
  }
  uint32_t word = 0;
  const bool called = status == kExitOk && HostCallMethod(method, self, arguments, &word, &error);
  if (status == kExitOk && !called) {
    err << "pthost: " << error << "\n  declaration: " << method.declaration << "\n";
    status = kExitUsage;
  }
  PrintUnmade(err);
  if (called) {
    if (method.result == HostType::kPicture) {
      const PixelImage* image = HostPictureImage(reinterpret_cast<HostPicture>(uintptr_t(word)));
      if (image) {
        out << method.name << " -> picture " << image->width << " x " << image->height << "\n";
        if (!outPath.empty()) {
          if (PictureFileWrite(outPath, *image, &error)) {
            out << "written to " << outPath << "\n";
          } else {
            err << "pthost: " << error << "\n";
            status = kExitFailed;
          }
        }
      } else {
        out << method.name << " -> nil\n";
      }
    } else {
      out << method.name << " -> " << int32_t(word) << "\n";
    }
    if (HostFindMethod("vor_GetImageTransError", &errorMethod)) {
      out << "vor_GetImageTransError -> " << int32_t(HostCallWords(errorMethod, nullptr, {}))
          << "\n";
    }
  }
  HostReset();
  HostPluginUnload(&plugin);
  return status;
}

int CommandDemo(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  PixelImage sample = DemoSamplePicture();
  std::string error;
  if (argc == 5 && !PictureFileRead(argv[4], &sample, &error)) {
    err << "pthost: " << error << "\n";
    return kExitFailed;
  }
  HostPlugin plugin;
  if (!LoadFor(argv[2], &plugin, err)) return kExitFailed;
  int status = DemoRun(sample, argv[3], out, err);
  PrintUnmade(err);
  HostReset();
  HostPluginUnload(&plugin);
  return status;
}

}  // namespace

const char kHostUsage[] =
    "usage: pthost info PLUGIN.dll\n"
    "       pthost copy IN OUT\n"
    "       pthost run PLUGIN.dll IN|nil METHOD [ARG...] [OUT]\n"
    "       pthost demo PLUGIN.dll DIR [IN]\n"
    "IN: any picture Windows' codecs read (PNG, JPEG, GIF, TIFF, BMP, ...), its first\n"
    "    frame; transparent pixels are composited over white.\n"
    "OUT: a 24-bit .png or .bmp file, by its extension.\n"
    "ARG: in the declaration's order.  A Double: 30, -12.5, nan.  An Integer: decimal\n"
    "    (010 is ten) or 0x and hexadecimal digits.  A Color: &cRRGGBB as REALbasic\n"
    "    writes it, or &hRRGGBB or 0xRRGGBB (1 to 8 hexadecimal digits, the 32-bit\n"
    "    value), never a bare number; quote the & forms: & separates shell commands.\n"
    "A new picture with a side of 0 or over 32767 pixels is built into none: the\n"
    "    method gives Nil, 0, and one line says so on stderr.\n"
    "Exit status: 0 done (a Nil that the method gives included); 1 a file or the\n"
    "    plug-in could not be used, or a demo method did not do what it should; 2 a\n"
    "    command line not understood; 4 out of memory for a picture pthost reads,\n"
    "    builds (the method then gives Nil, 0) or writes.  1, 2 and 4 say why on\n"
    "    stderr.\n";

namespace {

int Command(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  if (argc == 3 && std::strcmp(argv[1], "info") == 0) return CommandInfo(argv[2], out, err);
  if (argc == 4 && std::strcmp(argv[1], "copy") == 0)
    return CommandCopy(argv[2], argv[3], out, err);
  if (argc >= 5 && std::strcmp(argv[1], "run") == 0) return CommandRun(argc, argv, out, err);
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "demo") == 0) {
    return CommandDemo(argc, argv, out, err);
  }
  err << kHostUsage;
  return kExitUsage;
}

}  // namespace

// Every picture-sized allocation is checked where it is made; an
// allocation of another kind failing, the last resort below, still ends
// the command with a line and a status.
int HostCommandMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  const long failuresBefore = HostMemoryFailures();
  int status;
  try {
    status = Command(argc, argv, out, err);
  } catch (const std::bad_alloc&) {
    err << "pthost: out of memory\n";
    HostReset();
    return kExitNoMemory;
  }
  return HostMemoryFailures() == failuresBefore ? status : kExitNoMemory;
}
