/*
 * Checks the path from script text to machine input in two halves. Script text goes through
 * ParseScript, or a lone key name through ParseKeyName, and the resulting actions are compared
 * field by field. The runner test then loads parsed actions into a ScriptRunner, steps it with
 * Advance at the times NextActionTime gives, and reads the effect from the keyboard, mouse and
 * close flag of the shared TheMachine(). Load must come before the first Advance, and the times
 * passed rise from call to call.
 */
#include "tests/platform/platform_fixture.h"
#include "platform/script.h"

using namespace vpc;
using Kind = ScriptAction::Kind;

namespace {

// Uses EXPECT rather than ASSERT because a fatal assertion can't return from a function that
// yields a value. After a failed parse the list is empty, so callers that index it check its size
// first.
std::vector<ScriptAction> Parse(const std::string& text) {
    std::vector<ScriptAction> actions;
    std::string error;
    EXPECT_TRUE(ParseScript(text, actions, error)) << error;
    return actions;
}

}  // namespace

TEST(ScriptParse, TheScreensTextAndTheClipboardAreWrittenOut) {
    auto a = Parse("screentext t.txt\nclipboard \"c b.txt\"\n");
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].kind, Kind::ScreenText);
    EXPECT_EQ(a[0].path, "t.txt");
    EXPECT_EQ(a[1].kind, Kind::Clipboard);
    EXPECT_EQ(a[1].path, "c b.txt");
}

TEST(ScriptParse, CommandsBecomeActions) {
    auto a = Parse(
        "# a comment\n"
        "\n"
        "key a Ctrl+F3 Alt+F10 Shift+Tab Enter  # trailing comment\n"
        "text \"Ő \\\"q\\\"\"\n"
        "move 639 479\n"
        "cell 1 2\n"
        "click right\n"
        "down left\n"
        "up left\n"
        "wait 35\n"
        "shot a.png\n"
        "dump \"with space.dmp\"\n"
        "close\n");
    // In script order: five keys, five characters of the text, move, cell, three actions for the
    // click (down, pause, up), then down, up, wait, shot, dump and close. That is 21 actions, so
    // the last index is 20.
    ASSERT_EQ(a.size(), 5u + 5u + 1 + 1 + 3 + 1 + 1 + 1 + 1 + 1 + 1);
    EXPECT_EQ(a[0].kind, Kind::Key);
    EXPECT_EQ(a[0].key, HostKey::Character);
    EXPECT_EQ(a[0].character, U'a');
    // Lines count from 1 and include comments and blanks: the key command follows one of each,
    // hence 3.
    EXPECT_EQ(a[0].line, 3);
    EXPECT_EQ(a[1].key, HostKey::F3);
    EXPECT_TRUE(a[1].modifiers.ctrl);
    EXPECT_EQ(a[2].key, HostKey::F10);
    EXPECT_TRUE(a[2].modifiers.alt);
    EXPECT_TRUE(a[3].modifiers.shift);
    EXPECT_EQ(a[4].key, HostKey::Enter);
    EXPECT_EQ(a[5].character, U'Ő');
    EXPECT_EQ(a[6].key, HostKey::Space);
    EXPECT_EQ(a[7].character, U'"');
    EXPECT_EQ(a[8].character, U'q');
    EXPECT_EQ(a[10].kind, Kind::Move);
    EXPECT_EQ(a[10].x, 639);
    EXPECT_EQ(a[10].y, 479);
    // A cell is 640/80 = 8 by 400/25 = 16 pixels and cells count from 1, so x = 0 * 8 + 4 and y =
    // 1 * 16 + 8.
    EXPECT_EQ(a[11].x, 4);  // the middle of cell (1, 2) on the 640x400 text screen
    EXPECT_EQ(a[11].y, 24);
    EXPECT_EQ(a[12].kind, Kind::ButtonDown);
    EXPECT_EQ(a[12].button, 1);
    EXPECT_EQ(a[13].kind, Kind::Pause);
    EXPECT_EQ(a[13].frames, 2u);
    EXPECT_EQ(a[14].kind, Kind::ButtonUp);
    EXPECT_EQ(a[17].kind, Kind::Pause);
    EXPECT_EQ(a[17].frames, 35u);
    EXPECT_EQ(a[18].kind, Kind::Shot);
    EXPECT_EQ(a[18].path, "a.png");
    EXPECT_EQ(a[19].path, "with space.dmp");
    EXPECT_EQ(a[20].kind, Kind::Close);
}

TEST(ScriptParse, KeyNames) {
    // Named keys carry character 0. Names match in either case, a final plus is itself the key,
    // and Shift turns the letter into its capital.
    struct Case {
        const char* name;
        HostKey key;
        char32_t character;
        bool ctrl, alt, shift;
    } cases[] = {
        {"esc", HostKey::Escape, 0, false, false, false},
        {"PgDn", HostKey::PageDown, 0, false, false, false},
        {"F12", HostKey::F12, 0, false, false, false},
        {"+", HostKey::Character, U'+', false, false, false},
        {"Ctrl++", HostKey::Character, U'+', true, false, false},
        {"Shift+a", HostKey::Character, U'A', false, false, true},
        {"ctrl+alt+Del", HostKey::Delete, 0, true, true, false},
        {"é", HostKey::Character, U'é', false, false, false},
    };
    for (const Case& c : cases) {
        ScriptAction a;
        ASSERT_TRUE(ParseKeyName(c.name, a)) << c.name;
        EXPECT_EQ(a.key, c.key) << c.name;
        EXPECT_EQ(a.character, c.character) << c.name;
        EXPECT_EQ(a.modifiers.ctrl, c.ctrl) << c.name;
        EXPECT_EQ(a.modifiers.alt, c.alt) << c.name;
        EXPECT_EQ(a.modifiers.shift, c.shift) << c.name;
    }
    ScriptAction a;
    for (const char* bad : {"", "ab", "F13", "Meta+a", "Ctrl+", "€", "\x01"}) {
        EXPECT_FALSE(ParseKeyName(bad, a)) << bad;
    }
}

TEST(ScriptParse, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"jump 3\n", 1},
        {"key a\nkey\n", 2},
        {"key a\n\nkey Foo\n", 3},
        {"text hello\n", 1},
        {"text \"unterminated\n", 1},
        {"text \"a\"b\n", 1},
        {"text \"€\"\n", 1},
        {"text \"\xC3\"\n", 1},
        {"move 640 0\n", 1},
        {"move 1\n", 1},
        {"move -1 0\n", 1},
        {"cell 0 1\n", 1},
        {"cell 81 1\n", 1},
        {"cell 1 26\n", 1},
        {"click middle\n", 1},
        {"down\n", 1},
        {"wait\n", 1},
        {"wait 1.5\n", 1},
        {"wait 12x\n", 1},
        {"shot\n", 1},
        {"dump a b\n", 1},
        {"screentext\n", 1},
        {"clipboard a b\n", 1},
        {"close now\n", 1},
        {"\"key\" a\n", 1},
        {"# ok\nkey a\nwait 1\nmove 1 2 3", 4},
    };
    for (const Case& c : cases) {
        std::vector<ScriptAction> actions;
        std::string error;
        EXPECT_FALSE(ParseScript(c.text, actions, error)) << c.text;
        // The message has to start with the line number and a colon; without a colon the whole
        // message is compared and fails.
        EXPECT_EQ(error.substr(0, error.find(':')), std::to_string(c.line)) << c.text << " " << error;
        // Parsing is all or nothing: even where valid lines come before the bad one, no action is
        // handed out.
        EXPECT_TRUE(actions.empty());
    }
}

TEST(ScriptParse, EmptyAndCommentOnlyScriptsAreFine) {
    EXPECT_TRUE(Parse("").empty());
    EXPECT_TRUE(Parse("# nothing\n\n   \n").empty());
    EXPECT_EQ(Parse("key a\r\nwait 1\r\n").size(), 2u);  // CR LF line ends
}

TEST_F(PlatformTest, RunnerKeepsKeysAFrameApartAndClosesAtTheEnd) {
    ScriptRunner runner;
    runner.Load(Parse("key a b\nclick left\nwait 7\nmove 10 20\n"));
    const MouseState& mouse = TheMachine().mouse;
    runner.Advance(0);
    EXPECT_EQ(TheMachine().keyboard.tail, 1);  // 'a' only
    uint64_t next = runner.NextActionTime();
    EXPECT_EQ(next, FrameStart(1));
    // One time unit before the due time nothing may happen; the same check is repeated for the
    // button release and the end.
    runner.Advance(next - 1);
    EXPECT_EQ(TheMachine().keyboard.tail, 1);
    runner.Advance(next);
    EXPECT_EQ(TheMachine().keyboard.tail, 2);
    next = runner.NextActionTime();
    runner.Advance(next);
    EXPECT_EQ(mouse.buttons, 1);  // down ...
    uint64_t down = next;
    next = runner.NextActionTime();
    // FrameStart serves as a duration here, added to the moment of the press.
    EXPECT_EQ(next, down + FrameStart(2));  // ... for two frames ...
    runner.Advance(next - 1);
    EXPECT_EQ(mouse.buttons, 1);
    runner.Advance(next);
    EXPECT_EQ(mouse.buttons, 0);  // ... up
    EXPECT_EQ(mouse.latched, 1);  // the press is still seen by the next poll
    next = runner.NextActionTime();
    EXPECT_EQ(next, down + FrameStart(2) + FrameStart(7));
    runner.Advance(next - 1);
    EXPECT_FALSE(runner.Finished());
    EXPECT_FALSE(TheMachine().closeRequested);
    runner.Advance(next);
    EXPECT_TRUE(runner.Finished());
    // The script has no close command: running out of actions requests the close by itself.
    EXPECT_TRUE(TheMachine().closeRequested);
    EXPECT_EQ(runner.FinishedAt(), next);
    // The largest value stands for no further action once the script is finished.
    EXPECT_EQ(runner.NextActionTime(), UINT64_MAX);
    EXPECT_EQ(mouse.x, 10);  // text mode: (x, y / 2)
    EXPECT_EQ(mouse.y, 10);
}
