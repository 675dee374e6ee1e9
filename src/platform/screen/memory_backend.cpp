/*
 * Stands in for a terminal: keys come from a queued script and the last presented picture is kept
 * for reading back as text or cells. Timeouts are played by kNoKey entries, so nothing really
 * waits.
 */
#include "platform/screen/memory_backend.h"

#include "platform/screen/cp437.h"

namespace krev::screen {

void MemoryBackend::push_keys(const std::vector<int>& codes) {
  script_.insert(script_.end(), codes.begin(), codes.end());
}

// Read as unsigned so that bytes from 128 up stay positive: 0xFF as a signed char would be -1, the
// code of F2.
void MemoryBackend::push_text(const std::string& cp437) {
  for (unsigned char b : cp437) script_.push_back(b);
}

void MemoryBackend::present(const Grid& picture, int cursor_row, int cursor_col) {
  picture_ = picture;
  cursor_row_ = cursor_row;
  cursor_col_ = cursor_col;
  ++presents_;
}

// With the script {kNoKey, 65}, a look returns nothing, a wait returns nothing and removes the
// entry, and the next call returns 65.
std::optional<int> MemoryBackend::read_key(int timeout_ms) {
  // A look (no wait) finds nothing waiting at the end of the script or before a "no key" entry,
  // and leaves that entry for the next real wait.
  if (timeout_ms == 0 && (script_.empty() || script_.front() == kNoKey)) return std::nullopt;
  // Thrown only for a real wait, so a loop waiting for keys stops instead of running for ever.
  if (script_.empty()) throw ScriptEnded{};
  int k = script_.front();
  script_.pop_front();
  if (k == kNoKey) return std::nullopt;
  return k;
}

std::string MemoryBackend::raw(int row) const { return picture_.row_text(row); }

std::string MemoryBackend::text(int row) const { return cp437::to_utf8(picture_.row_text(row)); }

std::vector<std::string> MemoryBackend::lines() const {
  std::vector<std::string> out;
  for (int r = 0; r < picture_.rows(); ++r) out.push_back(text(r));
  return out;
}

std::string MemoryBackend::dump() const {
  std::string s;
  for (int r = 0; r < picture_.rows(); ++r) s += text(r) + "\n";
  return s;
}

Cell MemoryBackend::cell(int row, int col) const {
  return picture_.contains(row, col) ? picture_.at(row, col) : Cell{};
}

// Searches row by row, so text that continues on the next row is not found.
bool MemoryBackend::shows(const std::string& utf8) const {
  for (int r = 0; r < picture_.rows(); ++r)
    if (text(r).find(utf8) != std::string::npos) return true;
  return false;
}

}  // namespace krev::screen
