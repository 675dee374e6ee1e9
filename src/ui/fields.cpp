#include "ui/fields.h"
#include "platform/value/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/keys/keys.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/picture.h"
#include "ui/scopes.h"

namespace krev::ui {

namespace {

enum class Kind { text, number, date, logical };

int cut(double x) { return static_cast<int>(std::floor(x)); }

// The page key (PgDn or PgUp) pressed while a refused field held the page keys to "leave the
// field only": when the field's check then passes, the edit goes on to that page at once. Kept
// for the run in the App's slots; 0 for none.
struct PendingPageKey {
  int code = 0;
};

int& pending_page_key(App& app) {
  std::shared_ptr<PendingPageKey> p = app.slots.get<PendingPageKey>();
  if (!p) {
    p = std::make_shared<PendingPageKey>();
    app.slots.set(p);
  }
  return p->code;
}


}  // namespace

namespace {
// The text a variable holds; "" for a variable of another type.
std::string text_of(const Value& v) { return v.is_text() ? v.text() : std::string(); }
}  // namespace

struct Field::Impl {
  Kind kind = Kind::text;
  double row = 0, col = 0;
  std::function<Value()> get;
  std::function<void(const Value&)> set;
  int width = 0;
  std::string name;
  // The picture, taken apart.
  bool caps = false, kclear = false, rfun = false;
  int scroll = 0;
  std::string tmpl;
  int decimals = 0;
  bool first_cap = false;
  bool stays_when_full = false;
  std::function<Verdict()> check;
  const std::string* error = nullptr;
  std::function<bool()> when;
  std::optional<screen::Attr> attr;

  void set_picture(const std::string& p) {
    caps = kclear = rfun = false;
    scroll = 0;
    tmpl.clear();
    std::string rest = p;
    if (!rest.empty() && rest[0] == '@') {
      size_t sp = rest.find(' ');
      std::string fn = rest.substr(1, sp == std::string::npos ? std::string::npos : sp - 1);
      rest = sp == std::string::npos ? "" : rest.substr(sp + 1);
      for (size_t i = 0; i < fn.size(); ++i) {
        char c = ascii_upper(fn[i]);
        if (c == '!') caps = true;
        if (c == 'K') kclear = true;
        if (c == 'R') rfun = true;
        if (c == 'S') {
          int n = 0;
          while (i + 1 < fn.size() && std::isdigit(static_cast<unsigned char>(fn[i + 1])))
            n = n * 10 + (fn[++i] - '0');
          scroll = n;
        }
      }
    }
    tmpl = rest;
    if (kind == Kind::number) {
      if (tmpl.empty()) tmpl = std::string(static_cast<size_t>(std::max(width, 1)), '9');
      size_t dot = tmpl.find('.');
      decimals = dot == std::string::npos ? 0 : static_cast<int>(tmpl.size() - dot - 1);
    }
    if (kind == Kind::date) tmpl = "99/99/9999";
    if (kind == Kind::logical && (tmpl.empty() || (ascii_upper(tmpl[0]) != 'Y'))) tmpl = "L";
  }

  // The field's length in characters for the current value.
  int length() const {
    if (!tmpl.empty() && kind != Kind::text) return static_cast<int>(tmpl.size());
    if (!tmpl.empty()) return static_cast<int>(tmpl.size());
    if (width > 0) return width;
    Value v = get();
    return std::max(1, v.is_text() ? static_cast<int>(v.text().size()) : 1);
  }
  bool literal(int p) const {
    if (kind == Kind::number) return false;
    return !tmpl.empty() && p < static_cast<int>(tmpl.size()) && !picture::is_template(tmpl[p]);
  }
  char slot(int p) const {
    if (tmpl.empty() || p >= static_cast<int>(tmpl.size())) return caps ? '!' : 'X';
    return ascii_upper(tmpl[p]) == 'Y' && kind != Kind::logical ? 'Y' : tmpl[p];
  }

  // The character stored for KEY typed at position P, or 0 when the picture refuses it.
  char accept(int p, int key) const {
    if (key < 32 || key > 255 || key == 127) return 0;
    auto c = static_cast<unsigned char>(key);
    char ch = static_cast<char>(c);
    if (kind == Kind::number) return (std::isdigit(c) || ch == '-' || ch == '+' || ch == '.' || ch == ' ') ? ch : 0;
    if (kind == Kind::date) return std::isdigit(c) || ch == ' ' ? ch : 0;
    char out = picture::accept(slot(p), ch);
    if (out && caps) out = picture::upper(out);
    if (out && first_cap && p == 0) out = picture::upper(out);
    return out;
  }

  std::string to_buffer() const {
    int len = length();
    Value v = get();
    std::string b;
    switch (kind) {
      case Kind::text: {
        std::string s = v.is_text() ? v.text() : "";
        if (rfun && !tmpl.empty()) {
          b = std::string(static_cast<size_t>(len), ' ');
          size_t k = 0;
          for (int p = 0; p < len; ++p) b[p] = literal(p) ? tmpl[p] : (k < s.size() ? s[k++] : ' ');
        } else {
          b = s;
          b.resize(static_cast<size_t>(len), ' ');
          for (int p = 0; p < len; ++p)
            if (literal(p)) b[p] = tmpl[p];
        }
        break;
      }
      case Kind::number: {
        double n = v.is_number() ? v.number() : 0;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%*.*f", len, decimals, n);
        b = buf;
        if (static_cast<int>(b.size()) > len) b = std::string(static_cast<size_t>(len), '*');
        break;
      }
      case Kind::date: {
        Date d = v.is_date() ? v.date() : Date();
        if (d.blank()) {
          b = "  /  /    ";
        } else {
          char buf[16];
          std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day(), d.month(), d.year());
          b = buf;
        }
        break;
      }
      case Kind::logical: {
        bool on = v.is_logical() && v.logical();
        b = ascii_upper(tmpl[0]) == 'Y' ? (on ? "Y" : "N") : (on ? "T" : "F");
        break;
      }
    }
    return b;
  }

  // The value an entry stands for; nullopt when it is not one (a number or date mistyped).
  std::optional<Value> from_buffer(const std::string& b) const {
    switch (kind) {
      case Kind::text: {
        if (!(rfun && !tmpl.empty())) return Value(b);
        std::string s;
        for (int p = 0; p < static_cast<int>(b.size()); ++p)
          if (!literal(p)) s += b[p];
        return Value(s);
      }
      case Kind::number: {
        std::string t = trim(b);
        if (t.empty()) return Value(0.0);
        size_t i = 0;
        if (t[0] == '-' || t[0] == '+') ++i;
        bool digits = false, point = false;
        for (; i < t.size(); ++i) {
          if (std::isdigit(static_cast<unsigned char>(t[i]))) {
            digits = true;
          } else if (t[i] == '.' && !point) {
            point = true;
          } else {
            return std::nullopt;
          }
        }
        if (!digits) return std::nullopt;
        return Value(std::strtod(t.c_str(), nullptr));
      }
      case Kind::date: {
        std::string digits;
        for (char c : b)
          if (c != ' ' && c != '/') digits += c;
        if (digits.empty()) return Value(Date());
        int d = 0, m = 0, y = 0;
        if (std::sscanf(b.c_str(), "%d/%d/%d", &d, &m, &y) != 3) return std::nullopt;
        if (y < 100) y += y < 50 ? 2000 : 1900;
        Date dt = Date::from_ymd(y, m, d);
        if (dt.blank()) return std::nullopt;
        return Value(dt);
      }
      case Kind::logical:
        return Value(!b.empty() && (ascii_upper(b[0]) == 'T' || ascii_upper(b[0]) == 'Y'));
    }
    return std::nullopt;
  }
};

Field::Field(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Field::~Field() = default;

Field& Field::name(std::string n) {
  impl_->name = std::move(n);
  return *this;
}
Field& Field::picture(std::string p) {
  impl_->set_picture(p);
  return *this;
}
Field& Field::capitals() {
  impl_->caps = true;
  return *this;
}
Field& Field::stays_when_full() {
  impl_->stays_when_full = true;
  return *this;
}

Field& Field::first_capital() {
  impl_->first_cap = true;
  return *this;
}
Field& Field::check(std::function<Verdict()> c) {
  impl_->check = std::move(c);
  return *this;
}
Field& Field::error(const std::string& text) {
  impl_->error = &text;
  return *this;
}
Field& Field::when(std::function<bool()> w) {
  impl_->when = std::move(w);
  return *this;
}
Field& Field::colour(screen::Attr a) {
  impl_->attr = a;
  return *this;
}

// ---- the form -------------------------------------------------------------------------------

Form::Form(App& app) : app_(app) {}
Form::~Form() = default;

void Form::clear() { fields_.clear(); }

Field& Form::add(std::unique_ptr<Field::Impl> impl) {
  fields_.push_back(std::make_unique<Field>(std::move(impl)));
  return *fields_.back();
}

Field& Form::text(double row, double col, std::string& value, int width) {
  auto f = std::make_unique<Field::Impl>();
  f->kind = Kind::text;
  f->row = row;
  f->col = col;
  f->width = width;
  f->get = [&value] { return Value(value); };
  f->set = [&value](const Value& v) { value = v.text(); };
  return add(std::move(f));
}

Field& Form::number(double row, double col, double& value, const std::string& picture, int width) {
  auto f = std::make_unique<Field::Impl>();
  f->kind = Kind::number;
  f->row = row;
  f->col = col;
  f->width = width;
  f->get = [&value] { return Value(value); };
  f->set = [&value](const Value& v) { value = v.number(); };
  f->set_picture(picture);
  return add(std::move(f));
}

Field& Form::date(double row, double col, Date& value) {
  auto f = std::make_unique<Field::Impl>();
  f->kind = Kind::date;
  f->row = row;
  f->col = col;
  f->get = [&value] { return Value(value); };
  f->set = [&value](const Value& v) { value = v.date(); };
  f->set_picture("");
  return add(std::move(f));
}

Field& Form::logical(double row, double col, bool& value, const std::string& picture) {
  auto f = std::make_unique<Field::Impl>();
  f->kind = Kind::logical;
  f->row = row;
  f->col = col;
  f->get = [&value] { return Value(value); };
  f->set = [&value](const Value& v) { value = v.logical(); };
  f->set_picture(picture);
  return add(std::move(f));
}

Field& Form::var(double row, double col, const std::string& name, const std::string& picture,
                 int width) {
  auto f = std::make_unique<Field::Impl>();
  const Value& now = app_.vars.get(name);
  f->kind = now.is_number() ? Kind::number : now.is_date() ? Kind::date
            : now.is_logical() ? Kind::logical : Kind::text;
  f->row = row;
  f->col = col;
  f->width = width;
  f->name = name;
  App& app = app_;
  f->get = [&app, name] { return app.vars.get(name); };
  f->set = [&app, name](const Value& v) { app.vars.set(name, v); };
  f->set_picture(picture.empty() && f->kind == Kind::logical ? "L" : picture);
  return add(std::move(f));
}

namespace {

// The edit of one field.
class FieldEdit {
 public:
  FieldEdit(App& app, Field::Impl& f, int& page_pressed)
      : app_(app), f_(f), page_pressed_(page_pressed) {}

  struct Outcome {
    bool ends = false;
    ReadEnd end = ReadEnd::past_last;
    int move = 0;
  };

  void show(const std::string& buf, int pos) {
    int len = static_cast<int>(buf.size());
    int w = f_.scroll > 0 ? std::min(f_.scroll, len) : len;
    if (pos < offset_) offset_ = pos;
    if (pos >= offset_ + w) offset_ = pos - w + 1;
    offset_ = std::clamp(offset_, 0, std::max(0, len - w));
    screen::Attr a = f_.attr.value_or(colours::fld(app_));
    app_.scr.say(f_.row, f_.col, buf.substr(static_cast<size_t>(offset_), static_cast<size_t>(w)), a);
    app_.scr.move_cursor(cut(f_.row), cut(f_.col) + std::min(pos, len - 1) - offset_);
  }

  Outcome run() {
    app_.field_name = f_.name;
    buf_ = f_.to_buffer();
    int len = static_cast<int>(buf_.size());
    pos_ = next_editable(0);
    bool first = true;
    bool kclear = f_.kclear || f_.kind == Kind::number;
    for (;;) {
      show(buf_, std::min(pos_, len - 1));
      std::optional<keys::Key> k = app_.kb.read(0, false);
      if (!k) continue;
      int c = k->code;
      if (!k->raw && app_.kb.bound(c)) {
        // Bound keys run their routines; the edit notes a page key whose binding ran, as the
        // Enter it types may end the read past the last field before the page key comes.
        app_.kb.set_last_key(c);
        const std::string before = f_.to_buffer();
        // A field bound to a value of the screen's own that carries the name of a variable of
        // the record buffer (mccode, mcen ...): a look-up writes the variable, and the field
        // takes what it wrote.
        const bool named = f_.kind == Kind::text && !f_.name.empty() && app_.vars.has(f_.name);
        const std::string var_before = named ? text_of(app_.vars.get(f_.name)) : std::string();
        app_.kb.run_binding(c);
        if (named && app_.vars.has(f_.name)) {
          const std::string var_after = text_of(app_.vars.get(f_.name));
          if (var_after != var_before && f_.to_buffer() == before) f_.set(Value(var_after));
        }
        // A routine that changed the field's own value (a look-up that writes the field) wins
        // over the typing, and the cursor goes back to the field's start.
        const std::string after = f_.to_buffer();
        if (after != before) {
          buf_ = after;
          pos_ = next_editable(0);
        }
        page_pressed_ = (c == keys::kPgDn || c == keys::kPgUp) ? c : 0;
        continue;
      }
      if (!k->raw || c != keys::kEnter) page_pressed_ = 0;
      bool was_first = first;
      first = false;
      switch (c) {
        case keys::kEsc:
          buf_ = f_.to_buffer();
          show(buf_, 0);
          return Outcome{true, ReadEnd::escape};
        case keys::kPgDn:
        case keys::kPgUp:
        case keys::kCtrlEnd: {
          if (auto v = f_.from_buffer(buf_)) f_.set(*v);
          show(f_.to_buffer(), 0);
          return Outcome{true, c == keys::kPgDn ? ReadEnd::page_down
                               : c == keys::kPgUp ? ReadEnd::page_up : ReadEnd::ctrl_end};
        }
        case keys::kEnter:
        case keys::kDown:
        case keys::kTab:
          if (auto o = leave(+1)) return *o;
          continue;
        case keys::kUp:
        case keys::kShiftTab:
          if (auto o = leave(-1)) return *o;
          continue;
        case keys::kLeft:
          pos_ = prev_editable(pos_ - 1, pos_);
          continue;
        case keys::kRight:
          if (next_editable(pos_ + 1) < len) pos_ = next_editable(pos_ + 1);
          continue;
        case keys::kHome:
          pos_ = next_editable(0);
          continue;
        case keys::kEnd: {
          int last = -1;
          for (int p = 0; p < len; ++p)
            if (!f_.literal(p) && buf_[p] != ' ') last = p;
          int p = next_editable(last + 1);
          pos_ = p < len ? p : prev_editable(len - 1, pos_);
          continue;
        }
        case keys::kBackspace: {
          int q = prev_editable(pos_ - 1, -1);
          if (q >= 0) {
            remove_at(q);
            pos_ = q;
          }
          continue;
        }
        case keys::kDel:
          remove_at(pos_);
          continue;
        case keys::kIns:
          app_.kb.toggle_insert();
          continue;
        default:
          break;
      }
      if (c == keys::ctrl('y')) {
        for (int p = pos_; p < len; ++p)
          if (!f_.literal(p)) buf_[p] = ' ';
        continue;
      }
      if (pos_ >= len) {  // past the end of a field that stays when full
        if (c >= 32 && c <= 255) ring_bell(app_);
        continue;
      }
      char ch = f_.accept(pos_, c);
      if (!ch) continue;
      if (was_first && kclear) {
        for (int p = 0; p < len; ++p)
          if (!f_.literal(p)) buf_[p] = ' ';
      }
      if (app_.kb.insert_mode()) insert_at(pos_);
      buf_[pos_] = ch;
      int next = next_editable(pos_ + 1);
      if (next >= len && f_.stays_when_full) {  // full: the cursor waits past the end
        pos_ = len;
        continue;
      }
      if (next >= len) {  // the field is full: left as with Enter
        pos_ = len;
        if (auto o = leave(+1)) return *o;
        pos_ = prev_editable(len - 1, 0);
        continue;
      }
      pos_ = next;
    }
  }

 private:
  App& app_;
  Field::Impl& f_;
  std::string buf_;
  int pos_ = 0;
  int offset_ = 0;
  int& page_pressed_;

  int len() const { return static_cast<int>(buf_.size()); }
  int next_editable(int p) const {
    while (p < len() && f_.literal(p)) ++p;
    return p;
  }
  int prev_editable(int p, int fallback) const {
    while (p >= 0 && f_.literal(p)) --p;
    return p >= 0 ? p : fallback;
  }
  std::vector<int> editable_from(int p) const {
    std::vector<int> out;
    for (; p < len(); ++p)
      if (!f_.literal(p)) out.push_back(p);
    return out;
  }
  void remove_at(int p) {
    if (p < 0 || p >= len()) return;
    auto ps = editable_from(p);
    for (size_t i = 0; i + 1 < ps.size(); ++i) buf_[ps[i]] = buf_[ps[i + 1]];
    if (!ps.empty()) buf_[ps.back()] = ' ';
  }
  void insert_at(int p) {
    auto ps = editable_from(p);
    for (size_t i = ps.size(); i-- > 1;) buf_[ps[i]] = buf_[ps[i - 1]];
  }

  // Stores the entry and runs the check; an outcome when the field is left.
  std::optional<Outcome> leave(int direction) {
    std::optional<Value> v = f_.from_buffer(buf_);
    if (!v) {  // not a number or date: stays for correcting
      ring_bell(app_);
      pos_ = std::min(pos_, len() - 1);
      return std::nullopt;
    }
    f_.set(*v);
    Verdict verdict = f_.check ? f_.check() : Verdict(true);
    pending_page_key(app_) = 0;  // a check that passed has typed it (kr_pg); else it lapses
    buf_ = f_.to_buffer();  // the check may have changed the value
    show(buf_, 0);
    if (verdict.accepted()) return Outcome{false, ReadEnd::past_last, direction};
    if (verdict.is_move()) return Outcome{false, ReadEnd::past_last, verdict.fields()};
    if (f_.error && !f_.error->empty()) {
      std::string line = *f_.error;
      line.resize(static_cast<size_t>(std::max(app_.scr.cols(), 1)), ' ');
      app_.scr.say(24, 0, line, colours::fls(app_));
      app_.vars.set("m_cmenu", std::string());
      app_.vars.set("m_prv_msg", std::string());
    }
    pos_ = std::min(pos_, len() - 1);
    return std::nullopt;
  }
};

}  // namespace

void Form::show() {
  for (auto& f : fields_) {
    Field::Impl& i = f->impl();
    std::string b = i.to_buffer();
    int w = i.scroll > 0 ? std::min(i.scroll, static_cast<int>(b.size())) : static_cast<int>(b.size());
    app_.scr.say(i.row, i.col, b.substr(0, static_cast<size_t>(w)), i.attr.value_or(colours::fld(app_)));
  }
}

ReadEnd Form::read() {
  show();
  int n = static_cast<int>(fields_.size());
  int i = 0, dir = +1;
  int page_pressed = 0;
  std::string outer_name = app_.field_name;
  for (;;) {
    while (i >= 0 && i < n && fields_[i]->impl().when && !fields_[i]->impl().when()) i += dir;
    if (i < 0) {
      i = 0;
      dir = +1;
      continue;
    }
    if (i >= n) break;
    FieldEdit::Outcome o = FieldEdit(app_, fields_[i]->impl(), page_pressed).run();
    if (o.ends) {
      app_.field_name = outer_name;
      return o.end;
    }
    dir = o.move < 0 ? -1 : +1;
    i += o.move;
    if (i < 0) {
      i = 0;
      dir = +1;
    }
  }
  app_.field_name = outer_name;
  // A page key whose binding typed Enter and then itself: the Enter has ended the read past
  // the last field; the page key that follows belongs to this read.
  if (page_pressed != 0 && app_.kb.pending()) {
    std::optional<keys::Key> k = app_.kb.read(0, false);
    if (k && k->raw && k->code == page_pressed) {
      app_.kb.set_last_key(page_pressed);
      return page_pressed == keys::kPgDn ? ReadEnd::page_down : ReadEnd::page_up;
    }
    if (k && k->code >= 0 && k->code <= 255)
      app_.kb.type_front(std::string(1, static_cast<char>(k->code)), k->raw);
  }
  return ReadEnd::past_last;
}

// ---- page keys and verdicts -------------------------------------------------------------------

namespace {

// PgDn and PgUp type Enter (leaving the field, so that its check runs), then, WITH_PAGE, the
// page key itself; both as raw keys. Without the page key (after a refusal), the key pressed is
// remembered so that kr_pg can type it once the check passes.
void bind_page_keys(App& app, bool with_page) {
  for (int code : {static_cast<int>(keys::kPgDn), static_cast<int>(keys::kPgUp)}) {
    app.kb.bind(code, [&app, code, with_page] {
      app.kb.type(keys::kEnter, true);
      if (with_page) app.kb.type(code, true);
      else pending_page_key(app) = code;
    });
  }
}

}  // namespace

ReadEnd kr_read(App& app, Form& form) {
  pending_page_key(app) = 0;
  BindingsScope bindings(app);
  bind_page_keys(app, true);
  // The cursor stays visible afterwards only for an outer edit that is still running.
  CursorScope cursor(app, true);
  return form.read();
}

Verdict kr_pg(App& app, Verdict lok) {
  if (lok.accepted()) {
    bind_page_keys(app, true);
    // The corrected field was left with a page key: that key now ends the edit.
    if (const int page = pending_page_key(app)) {
      pending_page_key(app) = 0;
      app.kb.type(page, true);
    }
  } else {
    pending_page_key(app) = 0;
    ring_bell(app);
    app.kb.clear();
    bind_page_keys(app, false);
  }
  return lok;
}

bool check_exempt(const App& app) {
  int k = app.kb.last_key();
  return k == keys::kEsc || k == keys::kF1 || k == keys::kF2;
}

Verdict kr_valid(App& app, bool condition) { return kr_pg(app, condition || check_exempt(app)); }

}  // namespace krev::ui
