/*
 * Packs four-byte pixels into three-byte rows and writes them as a PNG through the Windows Imaging
 * Component, answering with an error line that is empty on success. The frame writes into the
 * encoder, the encoder into the stream, and the stream into the file. These COM objects live in an
 * inner block so that they are released before COM itself is closed.
 */
#include "PngWriter.h"

#include <wincodec.h>

#include <cstdio>
#include <vector>

namespace quorvel::plot {

namespace {

// Released when it leaves scope.
template <typename T>
struct Com {
  T *p = nullptr;
  // Null when a step before this object's creation failed, so there is nothing to release.
  ~Com() {
    if (p) p->Release();
  }
  T *operator->() const { return p; }
};

// The step, and the system's words for why where it has any.
std::string failed(const char *step, HRESULT result) {
  // Stays empty when the system has no text for the code; the answer is then the step and the hex
  // number alone.
  char reason[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, DWORD(result), 0, reason, sizeof reason, nullptr);
  std::string why = reason;
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r' ||
                          why.back() == ' ' || why.back() == '.'))
    why.pop_back();
  char line[96];
  snprintf(line, sizeof line, "%s failed (0x%08lx)", step,
           static_cast<unsigned long>(result));
  return why.empty() ? std::string(line) : std::string(line) + ": " + why;
}

}  // namespace

std::string writePng(const std::wstring &path, const PlotPixels &pixels) {
  if (pixels.width <= 0 || pixels.height <= 0) return "nothing to save";
  // S_FALSE, for a thread that had COM open already, still counts as success and needs its own
  // CoUninitialize; a failed call must not be balanced by one.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::string error;
  {
    Com<IWICImagingFactory> factory;
    Com<IWICStream> stream;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> options;
    // Rows of blue, green, red: the format every PNG encoder takes.
    const UINT stride = UINT(pixels.width) * 3;
    std::vector<BYTE> rows(std::size_t(stride) * std::size_t(pixels.height));
    // Drops each pixel's fourth byte: pixel 2 moves from bytes 8 to 10 into bytes 6 to 8.
    for (std::size_t i = 0; i < rows.size() / 3; ++i)
      for (int c = 0; c < 3; ++c) rows[i * 3 + c] = pixels.bgrx[i * 4 + c];
    // SetPixelFormat may replace this with the nearest format the encoder takes, so it is compared
    // again before the rows go out.
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    HRESULT r;
    // The first failure sets the message and skips every later step. The frame has to be committed
    // before the encoder.
    if (FAILED(r = CoCreateInstance(CLSID_WICImagingFactory, nullptr,
                                    CLSCTX_INPROC_SERVER,
                                    IID_PPV_ARGS(&factory.p))))
      error = failed("the imaging component", r);
    else if (FAILED(r = factory->CreateStream(&stream.p)) ||
             FAILED(r = stream->InitializeFromFilename(path.c_str(),
                                                       GENERIC_WRITE)))
      error = failed("opening the file", r);
    else if (FAILED(r = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr,
                                               &encoder.p)) ||
             FAILED(
                 r = encoder->Initialize(stream.p, WICBitmapEncoderNoCache)) ||
             FAILED(r = encoder->CreateNewFrame(&frame.p, &options.p)) ||
             FAILED(r = frame->Initialize(options.p)) ||
             FAILED(
                 r = frame->SetSize(UINT(pixels.width), UINT(pixels.height))) ||
             FAILED(r = frame->SetPixelFormat(&format)))
      error = failed("the PNG encoder", r);
    else if (format != GUID_WICPixelFormat24bppBGR)
      error = "the PNG encoder takes no 24-bit pixels";
    else if (FAILED(r = frame->WritePixels(UINT(pixels.height), stride,
                                           UINT(rows.size()), rows.data())) ||
             FAILED(r = frame->Commit()) || FAILED(r = encoder->Commit()))
      error = failed("writing the PNG", r);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return error;
}

}  // namespace quorvel::plot
