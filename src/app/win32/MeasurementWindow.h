// What the sweep and quality windows share: a top-level window of a class
// of its own, owned by the form and in the form's font, with an owner-drawn
// plot, a list view of the figures and a status line that turns red on a
// failure. Closing it hides it (kept for the next run) and tells the form,
// which cancels a measurement still running. Each window makes its own
// controls, in its own order (the order is the tab order), and lays them
// out.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Plot.h"

namespace quorvel::win32 {

class MeasurementWindow {
 public:
  // A column of the table.
  struct Column {
    const wchar_t *name;
    int width;  // design pixels
  };

  MeasurementWindow(const MeasurementWindow &) = delete;
  MeasurementWindow &operator=(const MeasurementWindow &) = delete;

 protected:
  MeasurementWindow(HINSTANCE instance, HWND owner,
                    std::function<void()> closed);
  virtual ~MeasurementWindow();

  // Registers `className` and creates the window, its client area `width`
  // by `height` design pixels at the owner's DPI, and its font; the DPI.
  int createFrame(const wchar_t *className, const wchar_t *title, int width,
                  int height);
  // A child control in the window's font.
  HWND child(const wchar_t *className, const wchar_t *text, DWORD style,
             int id) const;
  // The list view of the figures, a row selected whole.
  HWND makeTable(const wchar_t *name, int id, std::span<const Column> columns,
                 int dpi);
  // The table's rows replaced by `rows`, each its cells left to right.
  void fillTable(const std::vector<std::vector<std::string>> &rows);
  void setStatusText(const std::string &status, bool failure);
  // Shown as it was last laid out, in front.
  void raise();
  // `plot` fitted to the item; white where there is none.
  static void paintPlotOrBlank(const DRAWITEMSTRUCT &item,
                               const std::optional<plot::Plot> &plot);

  virtual void layout() = 0;
  virtual void paintPlot(const DRAWITEMSTRUCT &item) const = 0;
  // A button of the window's clicked; false for any other.
  virtual bool clicked(int id) = 0;

  HWND window_ = nullptr;
  HWND status_ = nullptr;
  HWND table_ = nullptr;
  HWND plot_ = nullptr;

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam,
                                     LPARAM lParam);
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE instance_;
  HWND owner_;
  std::function<void()> closed_;
  HFONT font_ = nullptr;
  bool failure_ = false;
};

}  // namespace quorvel::win32
