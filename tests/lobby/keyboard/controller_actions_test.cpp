// The lobby's controller tables: by object name on the story panels and on
// the sign-in panel, each row with and without its target.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/world.h"
#include "keyboard_fixture.h"
#include "lobby/OculusGoViewPanel.h"

namespace keyboard_test {
namespace {

// Each test sends the "OculusAction" message to an object and checks what its name made happen.
// The story half attaches OculusGoViewPanel to bare objects, with callbacks that append a word to
// a shared list. The sign-in half works on the panel and keyboard that build_keyboard() sets up,
// so it reads real state: the sign-in state, the toggles and the text of the chosen field. A field
// has to be chosen before a key can type, which is why several tests first call
// kb.name->OculusAction().
class StoryPanelActionsTest : public ::testing::Test {
protected:
    // The callbacks capture the fixture and keep the bare pointer passed to record, so the words
    // must be string literals and the actions must not run after the fixture is gone.
    std::shared_ptr<story_panel::StoryPanelActions> recording() {
        auto a = std::make_shared<story_panel::StoryPanelActions>();
        auto record = [this](const char* what) { return [this, what] { calls.push_back(what); }; };
        a->play = record("play");
        a->right_arrow = record("right");
        a->left_arrow = record("left");
        a->start_download = record("download");
        a->delete_story = record("delete_story");
        a->cancel_downloading = record("cancel");
        a->open_close_delete_confirm_panel = record("confirm_panel");
        a->close_popup = record("close_popup");
        return a;
    }
    // Objects from earlier calls stay in the world, even under the same name. That does not matter
    // here, because the message goes straight to the new object and not through a lookup by name.
    // The frame runs before the message so that the component is past its first update.
    void click(const std::string& name, std::shared_ptr<const story_panel::StoryPanelActions> actions) {
        engine::Object& button = world.create_object(name);
        button.add_component<OculusGoViewPanel>(std::move(actions));
        world.run_frame(0.1f);
        button.send_message("OculusAction");
    }
    engine::World world;
    std::vector<std::string> calls;
};

TEST_F(StoryPanelActionsTest, EachNameRunsItsRowAndNothingElse) {
    // An empty second value means that nothing may run. "CancelBtn" and "Delete" both lead to the
    // confirm panel, while "DeleteBtn" is the one that deletes. Matching is case-sensitive: "Play"
    // plays, "play" does nothing.
    const std::map<std::string, std::string> table = {
        {"Play", "play"},          {"R_Arrow", "right"},       {"L_Arrow", "left"},
        {"Download", "download"},  {"DeleteBtn", "delete_story"}, {"Cancel_Downloading", "cancel"},
        {"CancelBtn", "confirm_panel"}, {"Delete", "confirm_panel"}, {"Close", "close_popup"},
        {"play", ""},              {"Unknown", ""},             {"", ""},
    };
    for (const auto& [name, expected] : table) {
        // The list is shared by all rows; without this the second row would already see two
        // entries.
        calls.clear();
        click(name, recording());
        if (expected.empty()) {
            EXPECT_TRUE(calls.empty()) << name;
        } else {
            // The size is asserted first because the next line reads calls[0]; it also catches a
            // name that runs two callbacks.
            ASSERT_EQ(calls.size(), 1u) << name;
            EXPECT_EQ(calls[0], expected) << name;
        }
    }
}

TEST_F(StoryPanelActionsTest, AbsentTargetsDoNothing) {
    // The 2D lobby has no 3D strip and may have no pop-up: the arrows and Close find nothing.
    for (const char* name : {"Play", "R_Arrow", "L_Arrow", "Download", "DeleteBtn", "Cancel_Downloading", "CancelBtn",
                             "Delete", "Close"})
        click(name, std::make_shared<story_panel::StoryPanelActions>());
    // Here the whole table is null, where the loop above passes a table whose callbacks are unset.
    click("Close", nullptr);
    SUCCEED();
}

// Adds buttons of its own beside those of the built keyboard. They share the panel and the chosen
// field with the keyboard but get their callbacks from a separate services object.
class SignInActionsTest : public KeyboardFixture {
protected:
    void SetUp() override {
        KeyboardFixture::SetUp();
        build_keyboard();
    }
    // The button becomes a sibling of the login panel, not a child, so switching that panel off
    // does not switch the button off with it.
    engine::Object& button(const std::string& name) {
        engine::Object& b = world.create_object(name, panel.user_login_panel->parent());
        b.add_component<OculusKeyboardAction>(services);
        world.run_frame(kDt);
        return b;
    }
    // Separate from the services made in build_keyboard(), so a test can set or clear a callback
    // here without changing the keyboard's own keys.
    std::shared_ptr<keyboard::KeyboardServices> services = std::make_shared<keyboard::KeyboardServices>();
};

TEST_F(SignInActionsTest, SignInStartsTheChainAndNeverTypes) {
    kb.name->OculusAction();
    // With the name field chosen, a "SignIn" treated as an ordinary key would leave "demoSignIn"
    // here.
    panel.name->text = "demo";
    kb.key("SignIn")->send_message("OculusAction");
    EXPECT_EQ(panel.login->state(), signin::SignInState::Waiting);
    EXPECT_EQ(panel.name->text, "demo");
}

TEST_F(SignInActionsTest, CancelSignOutAndTheToggles) {
    panel.login->Sign_In();
    button("CancelSigningIn").send_message("OculusAction");
    EXPECT_EQ(panel.login->state(), signin::SignInState::Idle);

    // The toggle's state is read first and compared afterwards, so the test holds whichever way
    // the toggle starts.
    const bool remember = panel.remember_me->is_on();
    // The action is matched by this exact spelling, which the keyboard's own toggle key uses too;
    // change them together.
    button("RemeberMeToggle").send_message("OculusAction");
    EXPECT_NE(panel.remember_me->is_on(), remember);
    const bool automatic = panel.auto_login->is_on();
    button("AutoLoginToggle").send_message("OculusAction");
    EXPECT_NE(panel.auto_login->is_on(), automatic);

    type("demo", "demo", "demo360");
    sign_in_and_wait();
    // Stops here if the sign-in failed, since the check after "Sign_Out" would otherwise pass
    // without any sign-out.
    ASSERT_TRUE(panel.login->logged_in);
    button("Sign_Out").send_message("OculusAction");
    EXPECT_FALSE(panel.login->logged_in);
}

TEST_F(SignInActionsTest, QuitOpensThePlatformDialogAndTouchesNoLobbyState) {
    int dialogs = 0;
    // Captures a local by reference, so the callback is valid just for the length of this test.
    services->quit_dialog = [&] { ++dialogs; };
    kb.name->OculusAction();
    panel.name->text = "ab";
    button("Quit").send_message("OculusAction");
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(panel.name->text, "ab");
    EXPECT_EQ(panel.login->state(), signin::SignInState::Idle);
    // No dialog on this platform: nothing happens, nothing is typed.
    engine::Object& bare = world.create_object("Quit", panel.user_login_panel);
    // Built without services, so there is no dialog to open. The name must still count as handled:
    // falling through to typing would give "abQuit".
    bare.add_component<OculusKeyboardAction>();
    world.run_frame(kDt);
    bare.send_message("OculusAction");
    EXPECT_EQ(panel.name->text, "ab");
}

TEST_F(SignInActionsTest, CloseClosesTheQuitPanelWhenThereIsOne) {
    int closed = 0;
    services->close_quit_panel = [&] { ++closed; };
    button("Close").send_message("OculusAction");
    EXPECT_EQ(closed, 1);
    // Clears the callback in the shared services object, so the count must stay at 1 after the
    // second "Close".
    services->close_quit_panel = nullptr;
    button("Close").send_message("OculusAction");  // no quit panel in this lobby
    EXPECT_EQ(closed, 1);
}

TEST_F(SignInActionsTest, AnyOtherNameTypesItselfAndSpaceTypesABlank) {
    kb.name->OculusAction();
    panel.name->text = "";
    // The object's whole name is appended, not its first letter: "" becomes "xyz", and "space"
    // then adds one blank. The two senders hold different services but write to the same chosen
    // field.
    button("xyz").send_message("OculusAction");
    kb.key("space")->send_message("OculusAction");
    EXPECT_EQ(panel.name->text, "xyz ");
}

TEST_F(SignInActionsTest, ActionsWithoutTheirTargetsDoNothing) {
    engine::Object& sign_in = button("SignIn");
    engine::Object& key = button("k");
    // Both buttons are created while their targets still exist, then the targets are destroyed and
    // a frame is run. The messages therefore meet references that were once valid, not ones that
    // were never set.
    panel.login->object().destroy();
    kb.keys->object().destroy();
    world.run_frame(kDt);
    sign_in.send_message("OculusAction");
    key.send_message("OculusAction");
    SUCCEED();
}

TEST_F(SignInActionsTest, KeysTakeTheirBackgroundAndLabelBeforeTheFirstFrame) {
    // No frame is run in this test before the references are read, so they have to be in place
    // once the keyboard is built.
    auto* action = kb.key("q")->get_component<OculusKeyboardAction>();
    ASSERT_NE(action->bg.get(), nullptr);
    ASSERT_NE(action->label.get(), nullptr);
    EXPECT_EQ(action->label->text, "q");
    action->Set_Default_Colors();
    EXPECT_EQ(action->bg->color, kb.keys->default_color);
}

}  // namespace
}  // namespace keyboard_test

namespace keyboard_test {
namespace {

// Uses the controller buttons that build_virtual_keyboard() itself provides, where the class above
// creates its own.
class PanelButtonsTest : public KeyboardFixture {
protected:
    void SetUp() override {
        KeyboardFixture::SetUp();
        build_keyboard();
    }
    // Searches by acts_as, not by object name, and returns the first match. The result is null
    // when nothing matches, so a test has to assert it before use.
    engine::Object* target(const char* name) {
        for (engine::Object* o : kb.controller_buttons)
            if (const auto* action = o->get_component<OculusKeyboardAction>(); action && action->acts_as == name) return o;
        return nullptr;
    }
};

TEST_F(PanelButtonsTest, SignInPanelButtonsAndToggleKeysAnswerTheController) {
    ASSERT_NE(target("SignIn"), nullptr);
    ASSERT_NE(target("CancelSigningIn"), nullptr);
    ASSERT_NE(target("Sign_Out"), nullptr);
    const bool remember = panel.remember_me->is_on();
    click("RemeberMeToggle");
    EXPECT_NE(panel.remember_me->is_on(), remember);
    const bool automatic = panel.auto_login->is_on();
    click("AutoLoginToggle");
    EXPECT_NE(panel.auto_login->is_on(), automatic);

    type("demo", "demo", "demo360");
    // Used without a null check because the assertions at the top of the test have already covered
    // these three names.
    target("SignIn")->send_message("OculusAction");
    EXPECT_EQ(panel.login->state(), signin::SignInState::Waiting);
    target("CancelSigningIn")->send_message("OculusAction");  // the cancel control is shown while waiting
    EXPECT_EQ(panel.login->state(), signin::SignInState::Idle);
    // Signs in again after the cancel, which shows that cancelling leaves the panel able to start
    // over. The four seconds give the sign-in time to finish.
    target("SignIn")->send_message("OculusAction");
    run(4.0f);
    ASSERT_TRUE(panel.login->logged_in);
    target("Sign_Out")->send_message("OculusAction");
    EXPECT_FALSE(panel.login->logged_in);
}

}  // namespace
}  // namespace keyboard_test
