// Entry names in UTF-8 whatever the program's locale: while a Utf8Names lives, the calling
// thread's character type is C.UTF-8, which is what libarchive converts entry names to and
// from.
#pragma once
#include <locale.h>

namespace krev::archive {

class Utf8Names {
 public:
  Utf8Names() {
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8) old_ = uselocale(utf8);
  }
  ~Utf8Names() {
    if (old_) uselocale(old_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t old_ = static_cast<locale_t>(0);
};

}  // namespace krev::archive
