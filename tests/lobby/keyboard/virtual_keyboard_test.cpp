// The virtual keyboard: choosing a field, the key table (by controller, gaze
// fill and tap), masking, joined gaze actions, the character limit.
#include <gtest/gtest.h>

#include "keyboard_fixture.h"

namespace keyboard_test {
namespace {

using engine::Color;

// Exercises the keyboard by its three ways in: the controller message, gaze (On_Enter queues an
// action that fill() later runs) and tap (When_Touch acts at once). Choosing a field stores it in
// GearVRLogin::ins->selected_input_field, and the keys then edit that field and mirror it on the
// message line. Tests that type therefore choose a field first, and the order matters. The
// fixture's gaze flag starts true, so a tap has no effect until a test clears it.
class VirtualKeyboardTest : public KeyboardFixture {
protected:
    void SetUp() override {
        KeyboardFixture::SetUp();
        build_keyboard();
    }
};

TEST_F(VirtualKeyboardTest, ControllerChoosingPasswordHighlightsItResetsTheOthersAndMirrorsMasked) {
    panel.password->text = "sécret";
    kb.name->OculusAction();  // the user-name field was chosen before
    // An unusual colour set on the password selector alone. Finding it on the other two below
    // proves that the chosen selector resets them with its own default colour, not with theirs.
    kb.password->default_color = Color::from_bytes(10, 20, 30);
    kb.password->OculusAction();

    EXPECT_EQ(GearVRLogin::ins->selected_input_field.get(), panel.password);
    EXPECT_EQ(kb.password->bg->color, kb.password->highlit_color);
    EXPECT_TRUE(kb.password->select_frame->active_self());
    // The casts bring the two selectors to their common base type so that one list can hold both.
    for (InputFieldSelector* other : {static_cast<InputFieldSelector*>(kb.name), static_cast<InputFieldSelector*>(kb.client)}) {
        EXPECT_EQ(other->bg->color, Color::from_bytes(10, 20, 30));
        EXPECT_FALSE(other->select_frame->active_self());
    }
    // "sécret" has six characters but seven bytes in UTF-8, so counting bytes would show seven
    // stars.
    EXPECT_EQ(line(), "password ******");  // one mask per character, not per byte
}

TEST_F(VirtualKeyboardTest, ChoosingTheUserNameFieldLeavesTheLineUnchanged) {
    // A marker text: unlike the password field, choosing the user name does not mirror its
    // content, so "demo" must not replace it.
    kb.message->text = "before";
    panel.name->text = "demo";
    kb.name->OculusAction();
    EXPECT_EQ(GearVRLogin::ins->selected_input_field.get(), panel.name);
    EXPECT_EQ(line(), "before");
}

TEST_F(VirtualKeyboardTest, SelectionIsGatedByGazeMode) {
    struct Case {
        bool gaze;
        int path;  // 0 gaze enter, 1 tap, 2 controller
        bool selects;
    };
    // Gaze selects just in gaze mode, tap just outside it, and the controller in both. Gaze enter
    // selects at once here, with no fill() needed.
    for (const Case c : {Case{true, 0, true}, Case{true, 1, false}, Case{true, 2, true}, Case{false, 0, false},
                         Case{false, 1, true}, Case{false, 2, true}}) {
        // Forgets the previous case's field; otherwise a path that should select nothing would
        // find the client field still chosen.
        GearVRLogin::ins->selected_input_field = {};
        gaze = c.gaze;
        if (c.path == 0) kb.client->Select_input_Field();
        if (c.path == 1) kb.client->Tap_To_Select();
        if (c.path == 2) kb.client->OculusAction();
        EXPECT_EQ(GearVRLogin::ins->selected_input_field.get() == panel.client, c.selects)
            << "gaze " << c.gaze << " path " << c.path;
    }
}

struct KeyCase {
    const char* key;
    const char* before;
    const char* after;
    const char* line;  // "" : not checked
};

// Joins the keyboard fixture to gtest's parameter interface, so the keyboard is built anew for
// every row of the table.
class KeyTableTest : public VirtualKeyboardTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTableTest, ControllerKeyActsOnTheNameField) {
    const KeyCase c = GetParam();
    panel.name->text = c.before;
    kb.name->OculusAction();
    click(c.key);
    EXPECT_EQ(panel.name->text, c.after);
    // An empty string means "not checked", so a row cannot demand an empty line.
    if (*c.line) {
        EXPECT_EQ(line(), c.line);
    }
}

// The line is the prefix "name_input " followed by the field's text: "del" on "ab" gives
// "name_input a". On an empty field "del" changes nothing but still refreshes the line. "num" and
// "capitals" switch layouts and must leave the text alone.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTableTest,
                         ::testing::Values(KeyCase{"a", "ab", "aba", "name_input aba"}, KeyCase{"a", "", "a", ""},
                                           KeyCase{"7", "ab", "ab7", ""}, KeyCase{"del", "ab", "a", "name_input a"},
                                           KeyCase{"del", "", "", "name_input "}, KeyCase{"clear", "ab", "", "name_input "},
                                           KeyCase{"space", "ab", "ab ", "name_input ab "}, KeyCase{"@", "x", "x@", ""},
                                           KeyCase{"num", "ab", "ab", ""}, KeyCase{"capitals", "ab", "ab", ""}));

TEST_F(VirtualKeyboardTest, BackspaceRemovesWholeCharacters) {
    // "né" is three bytes, two of them for "é". Removing a single byte would leave a broken UTF-8
    // sequence instead of "n".
    panel.name->text = "né";
    kb.name->OculusAction();
    click("del");
    EXPECT_EQ(panel.name->text, "n");
}

TEST_F(VirtualKeyboardTest, LayoutKeysSwitchBetweenLowerCaseAndCapitals) {
    panel.name->text = "";
    kb.name->OculusAction();
    click("capitals");
    EXPECT_TRUE(kb.capital_letter_keyboard->active_self());
    EXPECT_FALSE(kb.letter_keyboard->active_self());
    // Keys are looked up by case-sensitive name, so "D" and "d" are separate keys on separate
    // layouts.
    click("D");
    click("lowercase");
    EXPECT_TRUE(kb.letter_keyboard->active_self());
    EXPECT_FALSE(kb.capital_letter_keyboard->active_self());
    click("d");
    EXPECT_EQ(panel.name->text, "Dd");
    click("num");
    EXPECT_FALSE(kb.letter_keyboard->active_self());
    EXPECT_FALSE(kb.capital_letter_keyboard->active_self());
    EXPECT_TRUE(kb.num_keyboard->active_self());
}

TEST_F(VirtualKeyboardTest, TypingStopsAtTheFieldsCharacterLimit) {
    panel.name->character_limit = 3;
    panel.name->text = "ab";
    kb.name->OculusAction();
    // Sets the letter and calls the callback directly, which types "é" without needing a key of
    // that name.
    kb.keys->current_letter = "é";
    kb.keys->Call_Back_Function();
    // "abé" is already three characters, so "z" is refused. It is four bytes long, so a limit
    // counted in bytes would have refused "é" as well.
    click("z");
    EXPECT_EQ(panel.name->text, "abé");
    EXPECT_EQ(line(), "name_input abé");
}

TEST_F(VirtualKeyboardTest, NoFieldSelectedTypingAsksForOneAndDelClearChangeNothing) {
    panel.name->text = "ab";
    click("a");
    EXPECT_EQ(line(), "Select an input field to type in!");
    // Blanks the prompt left by "a", so that any text written by "del" or "clear" would show.
    kb.message->text = "";
    click("del");
    click("clear");
    EXPECT_EQ(line(), "");
    EXPECT_EQ(panel.name->text, "ab");
}

TEST_F(VirtualKeyboardTest, DelKeyIsActiveAgainAfterATenthOfASecondOnEveryPath) {
    panel.name->text = "ab";
    kb.name->OculusAction();
    engine::Object* del = kb.key("del");
    // The controller path: the key was never gazed at or tapped. The scene
    // switches the key off while it deletes; it comes back on its own.
    click("del");
    // The test switches the key off itself, after the click, and 0.2 seconds is enough to cover
    // the tenth of a second before it returns.
    del->set_active(false);
    run(0.2f);
    EXPECT_TRUE(del->active_self());
    // Gaze: the key is remembered on enter.
    del->set_active(false);
    // The action is queued here and runs in fill(). The text goes from "ab" to "a" with the click
    // above and to "" with this one.
    kb.keys->On_Enter(del);
    fill();
    run(0.2f);
    EXPECT_TRUE(del->active_self());
    EXPECT_EQ(panel.name->text, "");
}

TEST_F(VirtualKeyboardTest, EnableDelWithNoRememberedKeyDoesNothing) {
    // Simulates a delayed re-enable arriving when no key was ever remembered.
    kb.keys->del = {};
    kb.keys->Enable_Del();  // must not touch an unset object
    SUCCEED();
}

TEST_F(VirtualKeyboardTest, TwoKeysJoinedBehindOneFillTypeBothInTheOrderLookedAt) {
    panel.name->text = "";
    kb.name->OculusAction();
    kb.keys->On_Enter(kb.key("x"));
    kb.keys->On_Enter(kb.key("y"));
    // current_letter already holds the second key while nothing has been typed. Each queued action
    // must therefore carry its own letter; reading current_letter at fill time would type "yy".
    EXPECT_EQ(kb.keys->current_letter, "y");
    EXPECT_EQ(panel.name->text, "");
    fill();
    EXPECT_EQ(panel.name->text, "xy");
}

TEST_F(VirtualKeyboardTest, GazeAndTapHandlersAreGatedByMode) {
    panel.name->text = "";
    kb.name->OculusAction();
    gaze = false;
    // With gaze off, entering a key must queue nothing, while a tap types immediately. The second
    // half turns gaze on and expects the reverse.
    kb.keys->On_Enter(kb.key("a"));
    EXPECT_TRUE(pending.empty());
    kb.keys->When_Touch(kb.key("b"));
    EXPECT_EQ(panel.name->text, "b");
    gaze = true;
    kb.keys->When_Touch(kb.key("c"));
    EXPECT_EQ(panel.name->text, "b");
    kb.keys->On_Enter(kb.key("d"));
    EXPECT_EQ(pending.size(), 1u);
    kb.keys->On_Exit();
    EXPECT_TRUE(pending.empty());
    // Exactly one clear, from On_Exit; entering a key does not clear the queue, which is what lets
    // two keys join behind one fill.
    EXPECT_EQ(cleared, 1);
}

TEST_F(VirtualKeyboardTest, SpaceKeyBarIsHighlightedWhileGazedAtAndWhiteAfterwards) {
    engine::Object* space = kb.key("space");
    kb.keys->On_Enter(space);
    // The highlighted bar is an image on the key's first child, so the order of the children
    // matters.
    engine::Image* bar = space->child(0)->get_component<engine::Image>();
    EXPECT_EQ(bar->color, kb.keys->letter_highlit_color);
    // Entering another key is enough to restore the bar; On_Exit is not called in between.
    kb.keys->On_Enter(kb.key("q"));
    EXPECT_EQ(bar->color, Color::white());
}

TEST_F(VirtualKeyboardTest, RememberMeToggleKeyFlipsTheToggleInsteadOfTyping) {
    panel.name->text = "";
    kb.name->OculusAction();
    const bool before = panel.remember_me->is_on();
    // "Toggle" is a reserved value of current_letter: it flips remember-me and is not typed as
    // text.
    kb.keys->current_letter = "Toggle";
    kb.keys->Call_Back_Function();
    EXPECT_NE(panel.remember_me->is_on(), before);
    EXPECT_EQ(panel.name->text, "");
}

TEST_F(VirtualKeyboardTest, PasswordNeverAppearsInClearOnTheLine) {
    panel.password->text = "";
    kb.password->OculusAction();
    for (const char* key : {"d", "e", "m", "o"}) click(key);
    // The field keeps the real text; the masking applies to the message line.
    EXPECT_EQ(panel.password->text, "demo");
    EXPECT_EQ(line(), "password ****");
}

TEST_F(VirtualKeyboardTest, KeyboardSignsInThroughTheClientLookUp) {
    // Typed on the keyboard with the controller, then the headset sign-in button.
    kb.client->OculusAction();
    for (const char* key : {"d", "e", "m", "o"}) click(key);
    kb.name->OculusAction();
    for (const char* key : {"d", "e", "m", "o"}) click(key);
    kb.password->OculusAction();
    for (const char* key : {"d", "e", "m", "o", "3", "6", "0"}) click(key);
    // Gaze mode is on, so entering the button just queues the sign-in, and fill() sends it on its
    // way.
    kb.login->On_Enter();
    fill();
    run(4.0f);
    const auto urls = sent_urls();
    // Guards the two index reads below. The look-up, ending in the client name, has to come before
    // the login request.
    ASSERT_GE(urls.size(), 2u);
    EXPECT_EQ(urls[0], std::string(signin_test::kLookup) + "demo");  // never straight to "api/login"
    EXPECT_EQ(urls[1], std::string(signin_test::kBase) + "api/login");
    EXPECT_TRUE(panel.login->logged_in);
}

TEST_F(VirtualKeyboardTest, HeadsetSignInButtonWithNoClientPostsNothing) {
    // A recognisable host, set while the client field is left empty. Finding it in a sent URL
    // would mean that the sign-in had used the stored domain without a client; an empty list of
    // URLs passes too.
    panel.login->current_domain = "https://other-client.test/";
    kb.login->Call_Back_Function();
    run(4.0f);
    for (const auto& url : sent_urls()) EXPECT_EQ(url.find("other-client"), std::string::npos) << url;
}

}  // namespace
}  // namespace keyboard_test
