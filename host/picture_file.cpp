// Picture files through WIC.  Every COM object is held by a ComPtr, released
// on the path that made it, whatever that path's outcome.
#include "picture_file.h"

#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host_memory.h"

const char kPictureFileWrites[] = ".png and .bmp";

namespace {

using Microsoft::WRL::ComPtr;

// Rows handed to the codecs at a time, so that no conversion buffer the
// size of the whole picture is needed beside the picture itself.
constexpr uint32_t kStripRows = 256;

// COM for the calling thread, as long as the scope lasts.
class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }

 private:
  HRESULT result_;
};

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

bool Fail(std::string* error, const std::string& path, const std::string& reason) {
  *error = path + ": " + reason;
  return false;
}

// The file name as the wide-character path WIC takes.
std::wstring WidePath(const std::string& path) {
  int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(size_t(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], length);
  wide.resize(size_t(length - 1));
  return wide;
}

// What a codec's failure means to the user, as far as the code tells.
std::string DecodeReason(HRESULT hr) {
  switch (hr) {
    case WINCODEC_ERR_COMPONENTNOTFOUND: return "not a picture (no codec knows this format)";
    case WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT:
    case WINCODEC_ERR_UNSUPPORTEDOPERATION:
    case WINCODEC_ERR_UNSUPPORTEDVERSION:
      return "a kind of picture the codecs do not support (" + Hex(hr) + ")";
    case E_OUTOFMEMORY: return "too large for the codec's memory (" + Hex(hr) + ")";
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND): return "not found";
    case E_ACCESSDENIED: return "cannot open the file (access denied)";
    default: return "damaged or truncated picture (the codec answered " + Hex(hr) + ")";
  }
}

// A codec's failure, each for want of memory counted as one.
bool FailDecode(std::string* error, const std::string& path, HRESULT hr) {
  if (hr == E_OUTOFMEMORY) HostMemoryNoteFailure();
  return Fail(error, path, DecodeReason(hr));
}

bool FailWrite(std::string* error, const std::string& path, HRESULT hr) {
  if (hr == E_OUTOFMEMORY) HostMemoryNoteFailure();
  return Fail(error, path, "cannot write the file (" + Hex(hr) + ")");
}

// Not found, a folder or an empty file, told apart before any codec sees
// it; true for a file worth decoding.
bool CheckFile(const std::string& path, std::string* error) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
    DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      return Fail(error, path, "not found");
    }
    return Fail(error, path, "cannot open the file (Windows error " + std::to_string(code) + ")");
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    return Fail(error, path, "a folder, not a picture");
  if (data.nFileSizeHigh == 0 && data.nFileSizeLow == 0)
    return Fail(error, path, "empty file, not a picture");
  return true;
}

// The host holds the size: each side and the pixel count within its limits.
bool CheckSize(const std::string& path, UINT width, UINT height, std::string* error) {
  std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (width == 0 || height == 0) return Fail(error, path, "damaged: the codec reports " + size);
  if (width > UINT(kHostMaxSide) || height > UINT(kHostMaxSide) ||
      uint64_t{width} * height > kHostMaxPixels) {
    return Fail(error, path,
                "too large: " + size + " (pthost holds at most " + std::to_string(kHostMaxSide) +
                    " pixels a side and " + std::to_string(kHostMaxPixels) + " pixels)");
  }
  return true;
}

// Whether a GIF file's first image has colours: a global colour table, or
// a table of the image's own.  kUnreadable for a file that ends, or holds
// something else, before the first image's flag.
enum class GifColours { kTable, kNoTable, kUnreadable };

// Past one extension, after its introducer 0x21: a label, then sub-blocks
// each led by its size, ended by a size of 0.  False when the file ends
// first.
bool SkipGifExtension(std::FILE* file) {
  if (std::fgetc(file) == EOF) return false;
  int size;
  while ((size = std::fgetc(file)) > 0) {
    if (std::fseek(file, size, SEEK_CUR) != 0) return false;
  }
  return size == 0;
}

// The logical screen descriptor's packed byte (byte 10, top bit: a global
// table follows); past the extensions, the first image descriptor (0x2C
// and 9 bytes, the last of them packed, top bit: a local table follows).
GifColours ReadGifColours(std::FILE* file) {
  unsigned char head[13];
  if (std::fread(head, 1, sizeof head, file) != sizeof head || std::memcmp(head, "GIF", 3) != 0) {
    return GifColours::kUnreadable;
  }
  if (head[10] & 0x80) return GifColours::kTable;
  int introducer;
  while ((introducer = std::fgetc(file)) == 0x21) {
    if (!SkipGifExtension(file)) return GifColours::kUnreadable;
  }
  unsigned char descriptor[9];
  if (introducer != 0x2C ||
      std::fread(descriptor, 1, sizeof descriptor, file) != sizeof descriptor) {
    return GifColours::kUnreadable;
  }
  return descriptor[8] & 0x80 ? GifColours::kTable : GifColours::kNoTable;
}

GifColours GifFirstImageColours(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return GifColours::kUnreadable;
  GifColours colours = ReadGifColours(file);
  std::fclose(file);
  return colours;
}

// A GIF whose first image has no colours at all is refused before any
// conversion: Wine's GIF decoder reads a null palette for it inside
// CopyPixels.  WIC's own palette calls are no way to ask, as they take the
// same path.  True for any other file.
bool CheckGifColours(const std::string& path, IWICBitmapDecoder* decoder, std::string* error) {
  GUID container;
  if (FAILED(decoder->GetContainerFormat(&container)) ||
      !IsEqualGUID(container, GUID_ContainerFormatGif)) {
    return true;
  }
  switch (GifFirstImageColours(path)) {
    case GifColours::kTable: return true;
    case GifColours::kNoTable:
      return Fail(error, path,
                  "a GIF with no colour table (neither a global one nor one for its first image)");
    default: return Fail(error, path, "damaged GIF (its first image cannot be found)");
  }
}

// Straight-alpha BGRA to 0xRRGGBB over white, in place.
void CompositeOverWhite(uint32_t* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t bgra = pixels[i];
    uint32_t a = bgra >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      uint32_t c = (bgra >> shift) & 0xFF;
      out |= ((c * a + 255 * (255 - a) + 127) / 255) << shift;
    }
    pixels[i] = out;
  }
}

bool HasExtension(const std::string& path, const char* extension) {
  size_t length = std::char_traits<char>::length(extension);
  return path.size() > length &&
         CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str() + path.size() - length,
                        int(length), extension, int(length)) == CSTR_EQUAL;
}

bool ContainerFor(const std::string& path, GUID* container) {
  if (HasExtension(path, ".png")) {
    *container = GUID_ContainerFormatPng;
  } else if (HasExtension(path, ".bmp")) {
    *container = GUID_ContainerFormatBmp;
  } else {
    return false;
  }
  return true;
}

bool Encode(IWICImagingFactory* factory, const std::string& path, const GUID& container,
            const PixelImage& image, std::string* error) {
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  HRESULT hr = factory->CreateStream(stream.GetAddressOf());
  if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(WidePath(path).c_str(), GENERIC_WRITE);
  if (FAILED(hr)) return Fail(error, path, "cannot create the file (" + Hex(hr) + ")");
  hr = factory->CreateEncoder(container, nullptr, encoder.GetAddressOf());
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(frame.GetAddressOf(), options.GetAddressOf());
  if (SUCCEEDED(hr)) hr = frame->Initialize(options.Get());
  if (SUCCEEDED(hr)) hr = frame->SetSize(UINT(image.width), UINT(image.height));
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  if (SUCCEEDED(hr) && !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
    return Fail(error, path, "the codec does not write 24-bit pixels");
  }
  if (FAILED(hr)) return FailWrite(error, path, hr);
  const UINT stride = UINT(HostRowBytes24(uint32_t(image.width)));
  const UINT stripRows = UINT(std::min<int32_t>(int32_t(kStripRows), image.height));
  std::vector<BYTE> strip;
  if (!HostAllocate(&strip, size_t(stride) * stripRows)) {
    return Fail(error, path,
                "could not make " + std::to_string(stripRows) + " rows of " +
                    std::to_string(image.width) + " pixels to write it from: out of memory");
  }
  for (int32_t top = 0; SUCCEEDED(hr) && top < image.height; top += int32_t(kStripRows)) {
    UINT rows = UINT(std::min<int32_t>(int32_t(kStripRows), image.height - top));
    for (UINT y = 0; y < rows; ++y) {
      BYTE* row = strip.data() + size_t(y) * stride;
      for (int32_t x = 0; x < image.width; ++x) {
        uint32_t value = image.at(x, top + int32_t(y));
        row[3 * x] = BYTE(value);
        row[3 * x + 1] = BYTE(value >> 8);
        row[3 * x + 2] = BYTE(value >> 16);
      }
    }
    hr = frame->WritePixels(rows, stride, stride * rows, strip.data());
  }
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  if (FAILED(hr)) return FailWrite(error, path, hr);
  return true;
}

}  // namespace

bool PictureFileRead(const std::string& path, PixelImage* image, std::string* error) {
  if (!CheckFile(path, error)) return false;
  ComScope com;
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(factory.GetAddressOf()));
  if (FAILED(hr))
    return Fail(error, path, "the Windows Imaging Component is missing (" + Hex(hr) + ")");
  hr = factory->CreateDecoderFromFilename(WidePath(path).c_str(), nullptr, GENERIC_READ,
                                          WICDecodeMetadataCacheOnDemand, decoder.GetAddressOf());
  if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, frame.GetAddressOf());
  UINT width = 0, height = 0;
  if (SUCCEEDED(hr)) hr = frame->GetSize(&width, &height);
  if (FAILED(hr)) return FailDecode(error, path, hr);
  if (!CheckSize(path, width, height, error)) return false;
  if (!CheckGifColours(path, decoder.Get(), error)) return false;

  hr = factory->CreateFormatConverter(converter.GetAddressOf());
  if (SUCCEEDED(hr)) {
    hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                               nullptr, 0.0, WICBitmapPaletteTypeCustom);
  }
  if (FAILED(hr)) return FailDecode(error, path, hr);
  // BGRA words are the host's 0xRRGGBB words once the alpha is spent.
  std::vector<uint32_t> pixels;
  if (!HostAllocate(&pixels, size_t(width) * height)) {
    return Fail(error, path,
                "could not make a " + std::to_string(width) + " x " + std::to_string(height) +
                    " picture to read it into: out of memory");
  }
  const UINT stride = width * 4;
  for (UINT top = 0; SUCCEEDED(hr) && top < height; top += kStripRows) {
    WICRect rect = {0, INT(top), INT(width), INT(std::min(kStripRows, height - top))};
    uint32_t* at = pixels.data() + size_t(top) * width;
    hr = converter->CopyPixels(&rect, stride, stride * UINT(rect.Height),
                               reinterpret_cast<BYTE*>(at));
  }
  if (FAILED(hr)) return FailDecode(error, path, hr);
  CompositeOverWhite(pixels.data(), pixels.size());
  image->width = int32_t(width);
  image->height = int32_t(height);
  image->pixels.swap(pixels);
  return true;
}

bool PictureFileWritable(const std::string& path, std::string* error) {
  GUID container;
  if (ContainerFor(path, &container)) return true;
  return Fail(error, path, std::string("pthost writes ") + kPictureFileWrites + " files only");
}

bool PictureFileWrite(const std::string& path, const PixelImage& image, std::string* error) {
  GUID container;
  if (!ContainerFor(path, &container)) return PictureFileWritable(path, error);
  if (image.width < 1 || image.height < 1) return Fail(error, path, "no pixels to write");
  ComScope com;
  bool written = false;
  {
    ComPtr<IWICImagingFactory> factory;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(factory.GetAddressOf()));
    if (FAILED(hr))
      return Fail(error, path, "the Windows Imaging Component is missing (" + Hex(hr) + ")");
    written = Encode(factory.Get(), path, container, image, error);
  }
  // The stream is closed once Encode has released it; a file begun goes.
  if (!written) DeleteFileA(path.c_str());
  return written;
}
