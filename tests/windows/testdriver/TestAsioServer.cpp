// The test driver as an in-process COM server: registers itself as ASIO
// drivers are registered (regsvr32), hands out driver objects, and takes
// the tests' commands while it runs.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TestAsioDriver.h"

using namespace quorvel::testasio;

namespace {

// Set at process attach; DllRegisterServer() needs it to find this DLL's own path.
HMODULE thisModule = nullptr;
std::atomic<long> locks{0};
constexpr char kDriverName[] = "Quorvel Test ASIO";

std::string classIdText() {
  wchar_t *wide = nullptr;
  StringFromCLSID(kTestDriverClassId, &wide);
  std::string text;
  // A class id's text is plain ASCII, so narrowing each character loses nothing.
  for (const wchar_t *c = wide; c && *c; ++c) text += char(*c);
  CoTaskMemFree(wide);
  return text;
}

bool setString(HKEY root, const std::string &path, const char *name,
               const std::string &value) {
  HKEY key = nullptr;
  // Opens the key or creates it along with missing parents. A null name below sets the key's
  // default value, and the size includes the terminator, as REG_SZ expects.
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return false;
  const LONG set = RegSetValueExA(key, name, 0, REG_SZ,
                                  reinterpret_cast<const BYTE *>(value.c_str()),
                                  DWORD(value.size() + 1));
  RegCloseKey(key);
  return set == ERROR_SUCCESS;
}

// The one factory is a static object that is never deleted, so its reference counts are constants
// and QueryInterface() adds none. What keeps the DLL loaded is LockServer() and living driver
// objects.
class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void **object) override {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IClassFactory)) {
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID id,
                                           void **object) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto *driver = new TestAsioDriver;
    const HRESULT result = driver->QueryInterface(id, object);
    // The new object starts with one reference and QueryInterface() adds the caller's, so this
    // drops 2 to 1. If the interface was refused it drops 1 to 0, which deletes the object.
    driver->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    locks += lock ? 1 : -1;
    return S_OK;
  }
};

Factory factory;

// Set just before the fault at unload.
std::atomic<bool> faultingAtUnload{false};

// Wine's loader catches a fault inside a DLL's exit handler, where on
// Windows (and for a driver's Unix libraries under Wine) it ends the process
// with the fault's code as its status: this handler ends it so.
LONG CALLBACK endAsAnUnhandledFault(EXCEPTION_POINTERS *fault) {
  if (!faultingAtUnload.load()) return EXCEPTION_CONTINUE_SEARCH;
  TerminateProcess(GetCurrentProcess(), fault->ExceptionRecord->ExceptionCode);
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    thisModule = instance;
    if (const char *text = std::getenv("QUORVEL_TEST_ASIO"))
      applyConfig(sharedConfig(), text);
    // Kept loaded until the process ends, so the fault comes only then.
    HMODULE pinned = nullptr;
    if (sharedConfig().faultAtUnload) {
      GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN |
                             GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<LPCSTR>(&DllMain), &pinned);
      AddVectoredExceptionHandler(1, endAsAnUnhandledFault);
    }
  }
  // `reserved` is set when the process ends rather than the DLL unloads.
  if (reason == DLL_PROCESS_DETACH && reserved != nullptr &&
      sharedConfig().faultAtUnload) {
    faultingAtUnload = true;
    volatile int *nowhere = nullptr;
    *nowhere = 1;
  }
  return TRUE;
}

HRESULT WINAPI DllGetClassObject(REFCLSID classId, REFIID id, void **object) {
  if (!IsEqualCLSID(classId, kTestDriverClassId))
    return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(id, object);
}

HRESULT WINAPI DllCanUnloadNow() {
  // A driver's destructor joins its clock thread before lowering objectCount, so a count of zero
  // also means that no such thread is still running this DLL's code.
  return objectCount.load() == 0 && locks.load() == 0 ? S_OK : S_FALSE;
}

HRESULT WINAPI DllRegisterServer() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(thisModule, path, MAX_PATH);
  const std::string id = classIdText();
  const std::string server = "CLSID\\" + id + "\\InprocServer32";
  // The CLSID keys let COM find and load the DLL; the SOFTWARE\ASIO key is where hosts look for
  // drivers. The chain stops at the first failed write and leaves the earlier ones in place.
  const bool ok =
      setString(HKEY_CLASSES_ROOT, "CLSID\\" + id, nullptr, kDriverName) &&
      setString(HKEY_CLASSES_ROOT, server, nullptr, path) &&
      setString(HKEY_CLASSES_ROOT, server, "ThreadingModel", "Apartment") &&
      setString(HKEY_LOCAL_MACHINE,
                std::string("SOFTWARE\\ASIO\\") + kDriverName, "CLSID", id) &&
      setString(HKEY_LOCAL_MACHINE,
                std::string("SOFTWARE\\ASIO\\") + kDriverName, "Description",
                kDriverName);
  return ok ? S_OK : E_FAIL;
}

HRESULT WINAPI DllUnregisterServer() {
  // The results are ignored, so removing a driver that is not registered still succeeds.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE,
                 (std::string("SOFTWARE\\ASIO\\") + kDriverName).c_str());
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + classIdText()).c_str());
  return S_OK;
}

// The tests' commands: "config:key=value;..." for driver objects made from
// now on; "reset", "buffer-size-change", "latencies=IN,OUT", "overload" to
// the object in use. Answers what the host answered, or -1.
int quorvelTestAsioCommand(const char *command) {
  const std::string text = command ? command : "";
  // Handled before the driver lookup, so it works while no driver exists. Drivers already
  // initialised keep their own copy.
  if (text.rfind("config:", 0) == 0) {
    std::lock_guard lock(sharedConfigMutex());
    return applyConfig(sharedConfig(), text.substr(7)) ? 1 : -1;
  }
  // No reference is taken here, so the driver must stay alive until the command returns.
  TestAsioDriver *driver = currentDriver.load();
  if (!driver) return -1;
  if (text == "reset") return driver->tell(kAsioResetRequest, 0);
  if (text == "buffer-size-change")
    return driver->tell(kAsioBufferSizeChange, 0);
  if (text == "overload") return driver->tell(kAsioOverload, 0);
  if (text.rfind("latencies=", 0) == 0) {
    long in = 0, out = 0;
    // Both numbers are required: "latencies=64" answers -1. The values are stored before the host
    // is told, so a getLatencies() call made from its callback already sees them.
    if (std::sscanf(text.c_str() + 10, "%ld,%ld", &in, &out) != 2) return -1;
    driver->setLatencies(in, out);
    return driver->tell(kAsioLatenciesChanged, 0);
  }
  return -1;
}

// How many driver objects have been initialised in this process.
int quorvelTestAsioInits() { return initCount.load(); }

}  // extern "C"
