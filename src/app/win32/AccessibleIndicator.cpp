/*
 * Subclasses a control so that its WM_GETOBJECT for the client area is answered with an
 * IndicatorObject. That object gives role, name, value and state from facts shared with the
 * AccessibleIndicator, and passes most other questions to the standard object it wraps. update
 * changes the shared facts in place, so objects already handed out answer with the new ones, and
 * then announces what differs. The system libraries are loaded on the first such request, and
 * where a function is not found the control keeps its default answer.
 */
#include "AccessibleIndicator.h"

// After windows.h, which they need.
#include <commctrl.h>
#include <oleacc.h>

namespace quorvel::win32 {

namespace {

// The accessibility calls this needs, from libraries loaded with the first
// request rather than with the program.
struct Accessibility {
  // Typed from the headers' declarations but filled by GetProcAddress, so the program has no
  // import of these functions and each may stay null.
  decltype(&LresultFromObject) lresultFromObject = nullptr;
  decltype(&CreateStdAccessibleObject) createStandardObject = nullptr;
  decltype(&SysAllocString) allocString = nullptr;
  bool ready() const {
    return lresultFromObject && createStandardObject && allocString;
  }
};

// Leaves `function` as it was, null, when the library or the name is not found; ready() then
// tells. The module is not freed, because the pointer is used for as long as the program runs.
template <typename Function>
void find(Function &function, const wchar_t *library, const char *name) {
  if (HMODULE module = LoadLibraryW(library))
    function = reinterpret_cast<Function>(
        reinterpret_cast<void *>(GetProcAddress(module, name)));
}

// On the form's thread, which every control belongs to: it joins a
// single-threaded apartment there, so that a reader in another process
// reaches the objects through it (COM calls them on this thread, from the
// message loop).
const Accessibility &accessibility() {
  // A static local, so the loading and the joining of the apartment happen once, on the first
  // call, whether or not everything was found.
  static const Accessibility loaded = [] {
    Accessibility library;
    find(library.lresultFromObject, L"oleacc.dll", "LresultFromObject");
    find(library.createStandardObject, L"oleacc.dll",
         "CreateStdAccessibleObject");
    find(library.allocString, L"oleaut32.dll", "SysAllocString");
    if (library.ready()) CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return library;
  }();
  return loaded;
}

// VariantInit without the automation library: nothing to free in an empty
// variant.
void clear(VARIANT *variant) { variant->vt = VT_EMPTY; }

// The object has no children, so CHILDID_SELF is the one child id its own answers accept.
bool isSelf(const VARIANT &child) {
  return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// The standard object's answer where it has one; "no such member" where
// there is none to ask.
constexpr HRESULT kNoMember = DISP_E_MEMBERNOTFOUND;

// Counts its own references and deletes itself at zero. It may outlive both the control and the
// AccessibleIndicator, which is why it shares the facts and keeps no pointer back to either.
class IndicatorObject final : public IAccessible {
 public:
  // Takes over the caller's reference to `standard`, which may be null, and releases it in the
  // destructor; the caller must not release it as well.
  IndicatorObject(std::shared_ptr<const IndicatorFacts> facts,
                  IAccessible *standard)
      : facts_(std::move(facts)), standard_(standard) {}
  ~IndicatorObject() {
    if (standard_) standard_->Release();
  }
  IndicatorObject(const IndicatorObject &) = delete;
  IndicatorObject &operator=(const IndicatorObject &) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void **object) override {
    if (!object) return E_POINTER;
    // IAccessible derives from IDispatch and that from IUnknown, in a single line, so one pointer
    // serves all three ids.
    if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) ||
        id == __uuidof(IAccessible)) {
      *object = static_cast<IAccessible *>(this);
      // The caller receives a reference of its own and has to release it.
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return ULONG(InterlockedIncrement(&references_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local, because after the delete references_ no longer exists.
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return ULONG(left);
  }

  // IDispatch: no type information; readers call IAccessible directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID,
                                          DISPID *) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *,
                                   VARIANT *, EXCEPINFO *, UINT *) override {
    return E_NOTIMPL;
  }

  // What the form says of it.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR *name) override {
    return text(child, facts_->name, name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR *value) override {
    return text(child, facts_->value, value);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT *role) override {
    if (!role) return E_POINTER;
    // Emptied before the child is checked, so a failed call still leaves a valid variant behind.
    clear(role);
    if (!isSelf(child)) return E_INVALIDARG;
    role->vt = VT_I4;
    role->lVal = facts_->role;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child,
                                         VARIANT *state) override {
    if (!state) return E_POINTER;
    clear(state);
    if (!isSelf(child)) return E_INVALIDARG;
    // Visibility and the like as the standard object sees them.
    VARIANT standard;
    clear(&standard);
    // The form's flags are joined with the standard object's by OR, so neither side can clear a
    // flag the other sets: checked (0x10) with focusable (0x100000) gives 0x100010. Without an
    // answer from the standard object, the form's flags stand alone.
    long flags = facts_->state;
    if (standard_ && standard_->get_accState(child, &standard) == S_OK &&
        standard.vt == VT_I4)
      flags |= standard.lVal;
    state->vt = VT_I4;
    state->lVal = flags;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long *count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch **child) override {
    if (!child) return E_POINTER;
    *child = nullptr;
    return E_INVALIDARG;
  }
  // Readers cannot rename the control; the text changes only through AccessibleIndicator::update.
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override {
    return E_NOTIMPL;
  }

  // The rest as the standard object answers for the control's window.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch **parent) override {
    // Set to null first, so the caller finds a defined pointer even when there is no standard
    // object to fill it.
    if (!parent) return E_POINTER;
    *parent = nullptr;
    return standard_ ? standard_->get_accParent(parent) : kNoMember;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child,
                                               BSTR *text) override {
    // Without a standard object a text question is answered with "no text" through none(), while
    // the calls that give something other than a single text return kNoMember.
    return standard_ ? standard_->get_accDescription(child, text) : none(text);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR *text) override {
    return standard_ ? standard_->get_accHelp(child, text) : none(text);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR *file, VARIANT child,
                                             long *topic) override {
    return standard_ ? standard_->get_accHelpTopic(file, child, topic)
                     : kNoMember;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child,
                                                    BSTR *text) override {
    return standard_ ? standard_->get_accKeyboardShortcut(child, text)
                     : none(text);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT *focus) override {
    return standard_ ? standard_->get_accFocus(focus) : kNoMember;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT *selection) override {
    return standard_ ? standard_->get_accSelection(selection) : kNoMember;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child,
                                                 BSTR *text) override {
    return standard_ ? standard_->get_accDefaultAction(child, text)
                     : none(text);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long how, VARIANT child) override {
    return standard_ ? standard_->accSelect(how, child) : kNoMember;
  }
  HRESULT STDMETHODCALLTYPE accLocation(long *left, long *top, long *width,
                                        long *height, VARIANT child) override {
    return standard_ ? standard_->accLocation(left, top, width, height, child)
                     : kNoMember;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start,
                                        VARIANT *end) override {
    return standard_ ? standard_->accNavigate(direction, start, end)
                     : kNoMember;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT *hit) override {
    return standard_ ? standard_->accHitTest(x, y, hit) : kNoMember;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return standard_ ? standard_->accDoDefaultAction(child) : kNoMember;
  }

 private:
  // Copies one of the form's texts into a new BSTR, which the caller then owns and frees. An empty
  // text gives S_FALSE and a null pointer, meaning there is none. allocString is called untested:
  // objects are made only in controlProc, after ready() has held.
  static HRESULT text(const VARIANT &child, const std::wstring &text,
                      BSTR *out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!isSelf(child)) return E_INVALIDARG;
    if (text.empty()) return S_FALSE;
    *out = accessibility().allocString(text.c_str());
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  static HRESULT none(BSTR *out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return S_FALSE;
  }

  // Starts at 1 for the creator, controlProc, which gives that reference up once the result has
  // been made.
  LONG references_ = 1;
  std::shared_ptr<const IndicatorFacts> facts_;
  IAccessible *standard_;
};

// Windows knows a subclass by its procedure and this id together, so removal must name the same
// pair. A second indicator on the same control would replace the first one's pointer, hence one
// per control.
constexpr UINT_PTR kSubclassId = 0x51ac;

}  // namespace

AccessibleIndicator::AccessibleIndicator(HWND control, IndicatorFacts facts)
    : control_(control),
      facts_(std::make_shared<IndicatorFacts>(std::move(facts))) {
  // The window keeps the address of this object, so the object must stay where it is; the header
  // deletes copying for that reason.
  SetWindowSubclass(control_, controlProc, kSubclassId,
                    reinterpret_cast<DWORD_PTR>(this));
}

AccessibleIndicator::~AccessibleIndicator() {
  // Gone already when its window was destroyed first.
  if (IsWindow(control_))
    RemoveWindowSubclass(control_, controlProc, kSubclassId);
}

void AccessibleIndicator::update(IndicatorFacts facts) {
  // A copy, since the facts are overwritten before they are compared. The events follow the
  // change, so a reader that asks back on hearing one gets the new text.
  const IndicatorFacts before = *facts_;
  *facts_ = std::move(facts);
  // Heard only by readers that listen: with none, these cost a call each.
  if (facts_->name != before.name)
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, control_, OBJID_CLIENT,
                   CHILDID_SELF);
  if (facts_->value != before.value)
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, control_, OBJID_CLIENT,
                   CHILDID_SELF);
  if (facts_->state != before.state)
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, control_, OBJID_CLIENT,
                   CHILDID_SELF);
}

// Runs for every message of the control and passes on all but the one request. The comparison in
// 32 bits matters in a 64-bit program: OBJID_CLIENT is 0xFFFFFFFC, and lParam may carry it with
// the upper half zero or filled with ones.
LRESULT CALLBACK AccessibleIndicator::controlProc(HWND control, UINT message,
                                                  WPARAM wParam, LPARAM lParam,
                                                  UINT_PTR, DWORD_PTR self) {
  // The subclass has to be off before the window is gone; the message itself still goes on to
  // DefSubclassProc below.
  if (message == WM_NCDESTROY)
    RemoveWindowSubclass(control, controlProc, kSubclassId);
  // The object id is a 32-bit value, whatever lParam's width.
  if (message != WM_GETOBJECT || DWORD(lParam) != DWORD(OBJID_CLIENT))
    return DefSubclassProc(control, message, wParam, lParam);
  const Accessibility &library = accessibility();
  if (!library.ready())
    return DefSubclassProc(control, message, wParam, lParam);
  auto *indicator = reinterpret_cast<AccessibleIndicator *>(self);
  IAccessible *standard = nullptr;
  // A failure is no reason to give up: with null the object still tells the form's facts.
  if (FAILED(library.createStandardObject(
          control, OBJID_CLIENT, __uuidof(IAccessible),
          reinterpret_cast<void **>(&standard))))
    standard = nullptr;
  auto *object = new IndicatorObject(indicator->facts_, standard);
  // The result holds its own reference for the reader.
  const LRESULT result =
      library.lresultFromObject(__uuidof(IAccessible), wParam, object);
  // Gives up the creator's reference. The count goes from 1 to 2 with the result's own and back to
  // 1 here; had no result been made, it would reach 0 and the object would delete itself.
  object->Release();
  return result;
}

}  // namespace quorvel::win32
