#include "platform/keys/keys.h"

#include <gtest/gtest.h>

#include "platform/screen/memory_backend.h"
#include "platform/screen/screen.h"

namespace krev::keys {
namespace {

using screen::MemoryBackend;

// Records the time limit of every wait.
class RecordingBackend : public MemoryBackend {
 public:
  std::optional<int> read_key(int timeout_ms) override {
    waits.push_back(timeout_ms);
    return MemoryBackend::read_key(timeout_ms);
  }
  std::vector<int> waits;
};

struct KeysTest : ::testing::Test {
  RecordingBackend be;
  screen::Screen scr{be};
  Keyboard kb{scr};

  // Reads until the script ends, collecting codes (0 for a time-out).
  std::vector<int> read_all(bool bindings = true) {
    std::vector<int> out;
    try {
      for (;;) {
        auto k = kb.read(0, bindings);
        out.push_back(k ? k->code : 0);
      }
    } catch (const screen::ScriptEnded&) {
    }
    return out;
  }
};

TEST_F(KeysTest, TypeAheadComesBeforeTheBackEndAndOnlyAWaitRefreshes) {
  be.push_keys({'z'});
  kb.type("ab");
  kb.type(kPgDn);
  scr.say(0, 0, "hello", {});
  EXPECT_EQ(be.presents(), 0);
  EXPECT_EQ(kb.read(0, true)->code, 'a');
  EXPECT_EQ(kb.read(0, true)->code, 'b');
  EXPECT_EQ(kb.read(0, true)->code, kPgDn);
  EXPECT_EQ(be.presents(), 0);  // no wait yet
  EXPECT_TRUE(be.waits.empty());
  EXPECT_EQ(kb.read(0, true)->code, 'z');
  EXPECT_EQ(be.presents(), 1);
  EXPECT_EQ(be.text(0).substr(0, 5), "hello");
  EXPECT_EQ(kb.last_key(), 'z');
  // Bytes of code page 437 are typed as codes 128-255, not as negative numbers.
  kb.type("\xAE\xFF");
  EXPECT_EQ(kb.read(0, true)->code, 0xAE);
  EXPECT_EQ(kb.read(0, true)->code, 0xFF);
}

TEST_F(KeysTest, TimeLimitsAndTimeOuts) {
  struct Case {
    int seconds;
    int expected_ms;
  } cases[] = {{0, -1}, {1, 1000}, {30, 30000}};
  for (const auto& c : cases) {
    be.waits.clear();
    be.push_keys({'q'});
    EXPECT_EQ(kb.read(c.seconds, true)->code, 'q');
    ASSERT_EQ(be.waits.size(), 1u);
    EXPECT_EQ(be.waits[0], c.expected_ms) << c.seconds;
  }
  // A time-out answers nullopt and leaves the last key alone.
  be.push_keys({MemoryBackend::kNoKey});
  EXPECT_FALSE(kb.read(1, true).has_value());
  EXPECT_EQ(kb.last_key(), 'q');
  kb.clear();
  EXPECT_FALSE(kb.pending());
}

TEST_F(KeysTest, BindingsRunTheirActionAndTypedKeysAreRaw) {
  int ran = 0;
  int seen_last = 0;
  // The page-key binding of the edits: leave the field, then page.
  kb.bind(kPgDn, [&] {
    ++ran;
    seen_last = kb.last_key();
    kb.type(kEnter, true);
    kb.type(kPgDn, true);
  });
  be.push_keys({'a', kPgDn, 'b'});
  auto got = read_all();
  EXPECT_EQ(got, (std::vector<int>{'a', kEnter, kPgDn, 'b'}));
  EXPECT_EQ(ran, 1);  // the typed PgDn did not start the binding again
  EXPECT_EQ(seen_last, kPgDn);

  // Without bindings the bound key is an ordinary key; a routine may rebind its own key.
  be.push_keys({kPgDn});
  EXPECT_EQ(read_all(false), (std::vector<int>{kPgDn}));
  kb.bind(kF1, [&] { kb.unbind(kF1); kb.type("h"); });
  be.push_keys({kF1, kF1});
  EXPECT_EQ(read_all(), (std::vector<int>{'h', kF1}));
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(kb.run_binding(kPgDn));
  EXPECT_FALSE(kb.run_binding(kF2));
  EXPECT_EQ(ran, 2);
}

TEST_F(KeysTest, BindingStackSetsAsideAndBringsBack) {
  std::string log;
  kb.bind(kF2, [&] { log += "outer"; });
  kb.push_bindings();
  EXPECT_TRUE(kb.bound(kF2));  // set aside, still in force
  EXPECT_EQ(kb.binding_depth(), 1u);
  kb.unbind(kF2);
  kb.bind(kPgUp, [&] { log += "page"; });
  kb.push_bindings();
  kb.clear_bindings();
  EXPECT_FALSE(kb.bound(kPgUp));
  kb.pop_bindings();
  EXPECT_TRUE(kb.bound(kPgUp));
  EXPECT_FALSE(kb.bound(kF2));
  kb.pop_bindings();
  EXPECT_TRUE(kb.bound(kF2));
  EXPECT_FALSE(kb.bound(kPgUp));
  EXPECT_EQ(kb.binding_depth(), 0u);
  kb.pop_bindings();  // nothing set aside: nothing changes
  EXPECT_TRUE(kb.bound(kF2));
  be.push_keys({kF2});
  read_all();
  EXPECT_EQ(log, "outer");
}

TEST_F(KeysTest, ProgrammedFunctionKeysTypeTheirText) {
  int bound_runs = 0;
  kb.bind('1', [&] { ++bound_runs; });
  kb.program_function_key(3, "15oct97");
  kb.program_function_key(10, "X");
  EXPECT_EQ(kb.function_key_text(3), "15oct97");
  // The text takes the key's place, ahead of the keys typed after it.
  kb.type(kF3);
  kb.type("w");
  be.push_keys({kF10, kF4});
  EXPECT_EQ(read_all(), (std::vector<int>{'1', '5', 'o', 'c', 't', '9', '7', 'w', 'X', kF4}));
  EXPECT_EQ(kb.last_key(), kF4);
  EXPECT_EQ(bound_runs, 0);  // the programmed text does not start bindings

  // The empty text unprograms the key; a raw F3 is delivered as it is.
  kb.program_function_key(3, "");
  EXPECT_EQ(kb.function_key_text(3), "");
  be.push_keys({kF3});
  EXPECT_EQ(read_all(), (std::vector<int>{kF3}));
  kb.program_function_key(3, "ab");
  kb.type(kF3, true);
  EXPECT_EQ(kb.read(0, true)->code, kF3);
  // Keys outside F3-F10 cannot be programmed.
  kb.program_function_key(2, "no");
  EXPECT_EQ(kb.function_key_text(2), "");
}

TEST_F(KeysTest, EscapeCheckTakesOneEscAndKeepsTheRest) {
  // Unarmed: no key is looked at.
  be.push_keys({kEsc});
  EXPECT_FALSE(kb.escape_requested());
  EXPECT_EQ(be.keys_left(), 1u);
  be.clear_keys();

  kb.arm_escape(true);
  // Esc in the buffer.
  kb.type("a");
  kb.type(kEsc);
  kb.type("b");
  EXPECT_TRUE(kb.escape_requested());
  EXPECT_EQ(read_all(), (std::vector<int>{'a', 'b'}));

  // Esc waiting at the back end: the keys before it join the buffer, those after stay.
  be.push_keys({'x', kEsc, 'y', kEsc});
  EXPECT_TRUE(kb.escape_requested());
  EXPECT_EQ(be.keys_left(), 2u);
  EXPECT_EQ(read_all(), (std::vector<int>{'x', 'y', kEsc}));

  // No Esc: everything waits in order, and a look at an ended script is no failure.
  be.push_keys({'p', 'q'});
  EXPECT_FALSE(kb.escape_requested());
  EXPECT_FALSE(kb.escape_requested());
  EXPECT_EQ(read_all(), (std::vector<int>{'p', 'q'}));

  // A "no key" entry means nothing is waiting yet; it stays for the next real wait.
  be.push_keys({MemoryBackend::kNoKey, kEsc});
  EXPECT_FALSE(kb.escape_requested());
  EXPECT_EQ(read_all(), (std::vector<int>{0, kEsc}));
}

TEST_F(KeysTest, InsertModeToggles) {
  EXPECT_FALSE(kb.insert_mode());
  kb.toggle_insert();
  EXPECT_TRUE(kb.insert_mode());
  kb.toggle_insert();
  EXPECT_FALSE(kb.insert_mode());
}

}  // namespace
}  // namespace krev::keys
