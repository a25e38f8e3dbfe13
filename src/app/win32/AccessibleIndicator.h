// What a screen reader is told of a control whose standard description
// says too little: a lamp the form draws itself, a level bar whose figure
// is in a label beside it. The control answers WM_GETOBJECT with an MSAA
// object of its own giving the role, name, value and state the form keeps
// up to date; everything else (place, parent, navigation) is the standard
// object's. The accessibility library is loaded with the first request, so
// a start-up without a screen reader never loads it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace quorvel::win32 {

struct IndicatorFacts {
  long role = 0;   // ROLE_SYSTEM_...
  long state = 0;  // STATE_SYSTEM_... on top of the standard object's
  std::wstring name;
  std::wstring value;
};

class AccessibleIndicator {
 public:
  // Answers for `control` from now on, until it is destroyed.
  AccessibleIndicator(HWND control, IndicatorFacts facts);
  ~AccessibleIndicator();
  AccessibleIndicator(const AccessibleIndicator &) = delete;
  AccessibleIndicator &operator=(const AccessibleIndicator &) = delete;

  // New facts; a reader listening hears which of them changed.
  void update(IndicatorFacts facts);
  const IndicatorFacts &facts() const { return *facts_; }

 private:
  static LRESULT CALLBACK controlProc(HWND control, UINT message, WPARAM wParam,
                                      LPARAM lParam, UINT_PTR, DWORD_PTR self);

  HWND control_;
  // Shared with the objects handed out: a reader may hold one past the
  // control's life.
  std::shared_ptr<IndicatorFacts> facts_;
};

}  // namespace quorvel::win32
