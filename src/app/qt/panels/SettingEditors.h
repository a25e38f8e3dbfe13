// The widget that shows and edits one setting, by kind: a list for a
// choice, a spin box for a number, a line for text, a read-only caption for
// a figure. Text from drivers is always shown as plain text.
#pragma once

#include <QByteArray>
#include <functional>
#include <memory>

#include "HostSettings.h"

class QWidget;

class SettingEditor {
 public:
  virtual ~SettingEditor() = default;
  virtual QWidget *widget() const = 0;
  // Shows `value` (the host's text) without reporting a change.
  virtual void show(const QByteArray &value) = 0;
};

// Called with the host's text of a value the user chose; only for a change
// the user made, never for one shown from code.
using UserChange = std::function<void(const QByteArray &value)>;

std::unique_ptr<SettingEditor> makeEditor(const HostSetting &setting,
                                          QWidget *parent,
                                          UserChange onUserChange);
