/*
 * Starts the program under test in a process of its own and works it from outside through its main
 * window. The constructor launches the process and polls the desktop until the form shows; the
 * other methods then look up a control by id and go through `send`, which bounds the wait for an
 * answer, or `PostMessageW`, which does not wait at all. Colours and pictures are copied from the
 * screen, so they show whatever covers the window too. The destructor closes the form, and ends
 * the process by force if it does not go by itself.
 */
#include "WindowDriver.h"

// After windows.h, which it needs.
#include <oleacc.h>

#include <thread>

#include "FormDesign.h"
#include "PngFile.h"

namespace wingui {

namespace {

constexpr auto kMessageDeadline = 5000u;  // ms a message may take to answer

// Carries the question into `EnumWindows` and the answer back out, since the callback gets a
// single LPARAM. `found` stays null when no window matched.
struct FindForm {
  DWORD processId;
  HWND found;
};

// Called for one top-level window after another. The process id keeps a second running copy of the
// program from being taken for this one, and the visibility test makes the search go on until the
// form is really shown. Returning FALSE ends the enumeration at the first match.
BOOL CALLBACK findForm(HWND window, LPARAM parameter) {
  auto *search = reinterpret_cast<FindForm *>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  if (owner == search->processId &&
      std::wstring(className) == L"QuorvelMainForm" &&
      IsWindowVisible(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// Answers -1 when the message failed or timed out, so a hung form cannot hang the tests. List box
// messages use -1 (LB_ERR) for their own errors as well, so callers treat anything negative as no
// answer.
LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG,
                           kMessageDeadline, &result))
    return -1;
  return LRESULT(result);
}

std::wstring windowText(HWND window) {
  const LRESULT length = send(window, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return {};
  // One character more than the length, for the terminator WM_GETTEXT writes. Its answer leaves
  // the terminator out, so the resize below drops it, and also shortens the text if it shrank
  // between the two messages.
  std::wstring text(size_t(length) + 1, L'\0');
  const LRESULT got = send(window, WM_GETTEXT, WPARAM(length + 1),
                           reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? size_t(got) : 0);
  return text;
}

}  // namespace

// `ready` is called at least once, even with a deadline of zero. The clock is looked at only
// between calls, so a slow `ready` can overrun the deadline by its own length.
bool waitFor(const std::function<bool()> &ready,
             std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

QuorvelWindow::QuorvelWindow(const std::wstring &exe) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // The quotes keep a path with spaces together as the program's first argument. The string is a
  // local, writable copy because `CreateProcessW` may modify the command line it is given.
  std::wstring commandLine = L"\"" + exe + L"\"";
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      0, nullptr, nullptr, &startup, &process_))
    return;
  // Each poll searches afresh and stores the result in `form_`, which is therefore still null if
  // the time runs out.
  waitFor(
      [this] {
        FindForm search{process_.dwProcessId, nullptr};
        EnumWindows(findForm, reinterpret_cast<LPARAM>(&search));
        form_ = search.found;
        return form_ != nullptr;
      },
      30s);
}

QuorvelWindow::~QuorvelWindow() {
  // A null handle means the process never started, so there is nothing to close.
  if (!process_.hProcess) return;
  if (!exited(0ms)) close();
  // `close` has already waited up to 20 seconds, so a stuck process is ended about 30 seconds
  // after the destructor began.
  if (!exited(10s)) TerminateProcess(process_.hProcess, 1);
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

DWORD QuorvelWindow::close() {
  if (form_) PostMessageW(form_, WM_CLOSE, 0, 0);
  // This value is returned unchanged if the process has not ended within 20 seconds, so a caller
  // can tell that case from an ordinary exit code.
  DWORD code = STILL_ACTIVE;
  if (exited(20s)) GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

// False also when the process was never started, so false alone does not prove that it is running.
// A deadline of zero just asks without waiting.
bool QuorvelWindow::exited(std::chrono::milliseconds deadline) {
  return process_.hProcess &&
         WaitForSingleObject(process_.hProcess, DWORD(deadline.count())) ==
             WAIT_OBJECT_0;
}

std::wstring QuorvelWindow::text(int id) const {
  return windowText(control(id));
}

// If the lookup fails, the facts come back with only `found` set and the rest at their defaults.
// Otherwise the object obtained here is owned by this method and released once the four properties
// are read.
AccessibleFacts QuorvelWindow::accessible(int id) const {
  AccessibleFacts facts;
  IAccessible *object = nullptr;
  facts.found = AccessibleObjectFromWindow(control(id), OBJID_CLIENT,
                                           __uuidof(IAccessible),
                                           reinterpret_cast<void **>(&object));
  if (FAILED(facts.found) || !object) return facts;
  VARIANT self;
  // CHILDID_SELF asks about the control itself and not about one of its child elements, such as a
  // row of a list.
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  const auto text = [&](auto get) {
    BSTR answer = nullptr;
    std::wstring result;
    // A property the control does not have is answered with something other than S_OK and gives an
    // empty text. The string belongs to the caller, hence the free below, which accepts null.
    if ((object->*get)(self, &answer) == S_OK && answer) result = answer;
    SysFreeString(answer);
    return result;
  };
  facts.name = text(&IAccessible::get_accName);
  facts.value = text(&IAccessible::get_accValue);
  const auto number = [&](auto get) {
    VARIANT answer;
    VariantInit(&answer);
    long result = -1;
    // MSAA allows a role to be given as a string. Such an answer, like a failed call, yields -1,
    // and `VariantClear` frees what it held.
    if ((object->*get)(self, &answer) == S_OK && answer.vt == VT_I4)
      result = answer.lVal;
    VariantClear(&answer);
    return result;
  };
  facts.role = number(&IAccessible::get_accRole);
  facts.state = number(&IAccessible::get_accState);
  object->Release();
  return facts;
}

std::vector<std::wstring> QuorvelWindow::listItems(int id) const {
  HWND list = control(id);
  std::vector<std::wstring> items;
  const LRESULT count = send(list, LB_GETCOUNT, 0, 0);
  // A failed count is -1, so the loop does not run and the list comes back empty.
  for (LRESULT row = 0; row < count; ++row) {
    const LRESULT length = send(list, LB_GETTEXTLEN, row, 0);
    // A row whose length cannot be read still adds an empty item, so that an item's index stays
    // equal to its row.
    std::wstring item(size_t(length > 0 ? length : 0) + 1, L'\0');
    send(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(item.data()));
    item.resize(size_t(length > 0 ? length : 0));
    items.push_back(item);
  }
  return items;
}

int QuorvelWindow::listSelection(int id) const {
  return int(send(control(id), LB_GETCURSEL, 0, 0));
}

std::vector<std::wstring> QuorvelWindow::logLines() const {
  const std::wstring text = windowText(control(quorvel::win32::reLog));
  std::vector<std::wstring> lines;
  std::wstring line;
  // CR LF, a lone CR and a lone LF each end one line. "a\r\n\r\nb" gives "a", "" and "b"; a break
  // at the very end adds no empty line after it.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' || text[i] == L'\n') {
      if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      lines.push_back(line);
      line.clear();
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// On a timeout the lines last read are returned all the same, so the caller has to check how many
// came. There may also be more than `count`.
std::vector<std::wstring> QuorvelWindow::waitForLogLines(
    std::size_t count, std::chrono::milliseconds deadline) const {
  std::vector<std::wstring> lines;
  waitFor(
      [&] {
        lines = logLines();
        return lines.size() >= count;
      },
      deadline);
  return lines;
}

void QuorvelWindow::click(int id) const { send(control(id), BM_CLICK, 0, 0); }

// For a button whose handler opens a modal dialog: `click` would sit in `send` until the dialog
// closed or the message timed out.
void QuorvelWindow::clickLater(int id) const {
  PostMessageW(control(id), BM_CLICK, 0, 0);
}

bool QuorvelWindow::checked(int id) const {
  // An indeterminate box and a failed message both count as not checked.
  return send(control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void QuorvelWindow::selectByUser(int id, int row) const {
  send(control(id), LB_SETCURSEL, row, 0);
  // LB_SETCURSEL moves the selection without notifying the parent, so the LBN_SELCHANGE a real
  // click would cause is sent by hand.
  send(form_, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE),
       reinterpret_cast<LPARAM>(control(id)));
}

COLORREF QuorvelWindow::pixel(int id, int x, int y) const {
  // From the screen: another process's window DC has no pixels to give
  // under Wine.
  POINT at{x, y};
  ClientToScreen(control(id), &at);
  HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, at.x, at.y);
  ReleaseDC(nullptr, screen);
  return colour;
}

RECT QuorvelWindow::clientRectOf(int id) const {
  RECT rect{};
  HWND window = control(id);
  GetWindowRect(window, &rect);
  // A RECT is laid out as two POINTs, so both corners are converted in one call. The rectangle is
  // that of the whole control, borders included.
  MapWindowPoints(nullptr, form_, reinterpret_cast<POINT *>(&rect), 2);
  return rect;
}

// An empty client area gives a result with zero width and no pixels, which `savePng` reports as
// false.
ScreenPixels screenPixels(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  ScreenPixels pixels;
  const int width = client.right, height = client.bottom;
  if (width <= 0 || height <= 0) return pixels;
  // PrintWindow answers black under Wine: the pixels come from the screen.
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  HDC source = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void *bits = nullptr;
  HBITMAP bitmap =
      CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, source, origin.x, origin.y, SRCCOPY);
  // GDI may batch its drawing, so the copy must be finished before the bitmap's memory is read
  // directly.
  GdiFlush();
  pixels.width = width;
  pixels.height = height;
  pixels.rgb.resize(size_t(width) * size_t(height) * 3);
  const auto *bgra = static_cast<const unsigned char *>(bits);
  // At 32 bits a pixel the rows have no padding, so one index runs through the whole picture. The
  // bitmap stores blue, green, red and an unused byte: pixel 1 lies in bytes 4 to 7, and its red,
  // byte 6, goes to `rgb[3]`.
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
    pixels.rgb[i * 3] = bgra[i * 4 + 2];
    pixels.rgb[i * 3 + 1] = bgra[i * 4 + 1];
    pixels.rgb[i * 3 + 2] = bgra[i * 4];
  }
  // A bitmap must not be deleted while it is selected into a device context, so the earlier one
  // goes back in first.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, source);
  return pixels;
}

bool savePng(HWND window, const std::wstring &path) {
  const ScreenPixels pixels = screenPixels(window);
  return pixels.width > 0 &&
         writePng(path, pixels.width, pixels.height, pixels.rgb);
}

bool QuorvelWindow::savePng(const std::wstring &path) const {
  // The qualifier is needed because inside the class the plain name finds this member and not the
  // free function.
  return wingui::savePng(form_, path);
}

}  // namespace wingui
