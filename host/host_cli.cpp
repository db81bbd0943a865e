// pthost commands:
//   pthost info PLUGIN.dll        load, call REALPluginMain, list what the
//                                 plug-in asked for and registered
//   pthost copy IN.bmp OUT.bmp    read a picture into the host and write it
//                                 back as a 24-bit file
#include "host_cli.h"

#include <cstring>
#include <string>

#include "host_core.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: pthost info PLUGIN.dll\n"
    "       pthost copy IN.bmp OUT.bmp\n";

void PrintMethod(std::ostream& out, const HostMethodInfo& method) {
  out << "    " << (method.declaration ? method.declaration : "(no declaration)") << "\n";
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
  out << "asked for:";
  for (const std::string& name : HostAskedNames()) out << " " << name;
  out << "\n";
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
  if (!BmpReadFile(from, &image, &error)) {
    err << "pthost: " << error << "\n";
    return kExitFailed;
  }
  HostPicture picture = HostPictureNew(image);
  bool written = BmpWriteFile(to, *HostPictureImage(picture), &error);
  HostPictureFree(picture);
  if (!written) {
    err << "pthost: " << error << "\n";
    return kExitFailed;
  }
  out << to << ": " << image.width << " x " << image.height << " pixels, 24-bit\n";
  return kExitOk;
}

// Calling a plug-in method on a picture file ("pthost run ...") belongs
// beside these commands once methods can be called from their declarations.

}  // namespace

int HostCommandMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  if (argc == 3 && std::strcmp(argv[1], "info") == 0) return CommandInfo(argv[2], out, err);
  if (argc == 4 && std::strcmp(argv[1], "copy") == 0) return CommandCopy(argv[2], argv[3], out, err);
  err << kUsage;
  return kExitUsage;
}
