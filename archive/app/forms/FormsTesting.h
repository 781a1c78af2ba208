#pragma once
// For tests and the screenshot tool: a form's widget, found by its object
// name (the name in the form's .ui file). A missing widget ends the run
// with its name, never a null pointer.
#include <QObject>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace arvok {

template <class W>
W* Widget(const QObject& form, const char* name) {
  W* w = form.findChild<W*>(QString::fromLatin1(name));
  if (!w) {
    std::fprintf(stderr, "%s has no widget %s\n", form.metaObject()->className(), name);
    std::abort();
  }
  return w;
}

}  // namespace arvok
