// Question hotspots: finding the question and its answers, single choice,
// the check and what it leads to on the fake clock, the two-column layout
// with the engine's deterministic text metrics, the pictures and GIF rows,
// clicks through the engine's pointer path, and the pop-up drawn off-screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/input/Oculus_Check.h"
#include "core/media/ZarnGif.h"
#include "core/media/ZarnGifLoader.h"
#include "engine/camera.h"
#include "engine/canvas.h"
#include "hotspots/AnswerThumb.h"
#include "hotspots/AnswerToggle.h"
#include "hotspots/CloseAnswerPopup.h"
#include "hotspots/QuestionHotspotControls.h"
#include "interaction_fixture.h"
#include "platform/image/image_fixtures.h"
#include "render/text/font_registry.h"
#include "render/text/text_engine.h"
#include "render/ui/ui_builder.h"
#include "render/ui/ui_raster.h"

namespace hotspot_test {
namespace {

namespace fs = std::filesystem;

// The engine's text estimate: a line is 1.15 em, a glyph 0.5 em wide.
constexpr float kLabelLine = 18.0f * 1.15f;  // answer labels (18 px, 170 wide: 18 glyphs a line)
// 24 × 1.15 = 27.6. The layout test uses it as the height T that a one-line heading adds above the
// rows; an empty heading adds 0.
constexpr float kTitleLine = 24.0f * 1.15f;  // the title (24 px)
// 18 × 1.15 = 20.7, the same value as a label line but kept apart, since the layout sums add it
// once for the whole pop-up while a label line counts once per line in each row.
constexpr float kDescLine = 18.0f * 1.15f;   // the description (18 px)

// Fixture for the question tests. Questions and answers are put into the session's story lists
// first, then the hotspot is built from them, opened, and driven through its controls; what it
// leads to is read back from answer_events here and from transitions, log and gate, which come
// with InteractionScene.
class Question : public InteractionScene {
protected:
    // The base set-up has to run first, because it provides the creator whose services are changed
    // here.
    void SetUp() override {
        InteractionScene::SetUp();
        hotspots::HotspotServices& s = creator->services;
        // Puts the default question service in place, so the tests run the real question set-up
        // instead of whatever the fixture's services hold for it.
        s.question = hotspots::default_hotspot_services().question;
        // Records each reported answer as its five parts joined by single spaces, so a test can
        // compare a whole event with one string, such as "QUESTION_ANSWER ID 4 ANSWER True" for a
        // hotspot with id 4.
        s.shell.add_answer_action = [this](const std::string& a, const std::string& i, const std::string& id,
                                           const std::string& ai, const std::string& answer) {
            answer_events.push_back(a + " " + i + " " + id + " " + ai + " " + answer);
        };
    }

    // The defaults describe an optional question that may be retried and shows no result; the
    // flags are the strings "0" and "1", not booleans. The returned pointer is the same object
    // that stands in the story's list, so a test can still change the flags through it, but only
    // before build_question(), when the controls take their own copies.
    std::shared_ptr<_question> add_question(int id, const std::string& guid, const std::string& info = "Choose") {
        auto q = std::make_shared<_question>();
        q->id = id;
        q->guid = guid;
        q->info = info;
        q->required = "0";
        q->show_result = "0";
        q->multiple_answering = "1";
        session->current_story->_questionList->qustion_List.push_back(q);
        return q;
    }
    // The guid alone ties an answer to its question, and the order of the calls is the order of
    // the rows. Only a score of 1 makes an answer correct.
    std::shared_ptr<_answer> add_answer(const std::string& guid, const std::string& text, int score = 0,
                                        int transition = 0, const std::string& image = "") {
        auto a = std::make_shared<_answer>();
        a->question_guid = guid;
        a->answer = text;
        a->score = score;
        a->transition = transition;
        // A plain answer leaves the field as constructed instead of storing an empty id.
        if (!image.empty()) a->image = image;
        session->current_story->_answerList->answer_List.push_back(a);
        return a;
    }
    // Builds the hotspot from what the story lists hold at that moment, so questions, answers,
    // media entries and picture files must be in place before the call. The first field of
    // popup_text names the question and the third gives the pop-up's width, 400 by default.
    Generic_Hotspot& build_question(const std::string& popup_text = "7|x|400") {
        auto r = add_kind("13", "Pick one");
        r->popup_text = popup_text;
        r->x = "0";
        r->y = "0";
        r->z = "3";
        build();
        return get("Pick one");
    }
    // Both helpers follow pointers without a check, so they need a hotspot whose question controls
    // were set up. A row index past the end throws from at() and fails the test instead of reading
    // beyond the vector.
    static QuestionHotspotControls& q(Generic_Hotspot& hs) { return *hs.question_hotspot_controls; }
    static AnswerToggle& row(Generic_Hotspot& hs, int i) { return *q(hs).answer_toggles.at(static_cast<size_t>(i)); }
    static std::vector<std::string> texts(Generic_Hotspot& hs) {
        std::vector<std::string> out;
        for (const auto& r : q(hs).answer_toggles) out.push_back(r->answer_thumb->answer_text->text);
        return out;
    }
    // The rows become visible only some time after opening, so 0.6 s are let pass; a test that
    // used the rows right after Open_Popup() would find them still hidden. Tests that time the
    // opening itself call Open_Popup() directly.
    void open(Generic_Hotspot& hs) {
        hfai(hs).Open_Popup();
        step(0.6f);
    }
    // The .gif file holds nothing but its six-byte signature. The frames stand beside it as
    // numbered pictures in a folder of the same stem, so write_gif("one", 2) gives one.gif,
    // one/0.png and one/1.png.
    void write_gif(const std::string& stem, int frames) {
        write_file(stem + ".gif", "GIF89a");
        fs::create_directories(media_folder() + "/" + stem);
        for (int i = 0; i < frames; ++i) write_png(stem + "/" + std::to_string(i) + ".png", 1, 1);
    }

    std::vector<std::string> answer_events;
};

// ---------------------------------------------------------------- lookup

TEST_F(Question, PopupTextNamesTheQuestionByItsWholeId) {
    // "7" and "70" share a first digit, so a lookup that compared only the beginning of the id
    // would mix them up. The third case is an id that no question has, the fourth an empty one.
    struct Case {
        const char* popup;
        std::optional<int> found;
    } cases[] = {
        {"7|x|400", 7},  {"70|x|400", 70}, {"9|x|400", std::nullopt},
        {"|x|400", std::nullopt},
    };
    // Without a "|" no question is named (the hotspot's set-up, which reads
    // the width from the third field, refuses such a text before this).
    EXPECT_EQ(QuestionHotspotControls::question_id_of("7"), "");
    EXPECT_EQ(QuestionHotspotControls::question_id_of("7|x|400"), "7");
    // Question 70 is listed before 7, so a search for "7" that accepted a prefix would stop at the
    // wrong question.
    add_question(3, "g3");
    add_question(70, "g70");
    add_question(7, "g7");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup);
        // Each case starts without the previous hotspot: it leaves the scene's list, its object is
        // destroyed, and a frame passes before the next one is built under the same title "Pick
        // one", by which get() finds it.
        scene().hotspots.clear();
        for (Generic_Hotspot* old : built()) old->object().destroy();
        step(0.02f);
        Generic_Hotspot& hs = build_question(c.popup);
        QuestionHotspotControls& controls = q(hs);
        // Stops the test on a mismatch, because the next check follows the pointer whenever a
        // question was expected.
        ASSERT_EQ(controls.my_question != nullptr, c.found.has_value());
        if (c.found) {
            EXPECT_EQ(controls.my_question->id, *c.found);
        }
    }
}

TEST_F(Question, AnswersAreThoseOfTheGuidInListOrder) {
    add_question(7, "g7", "Which harbour?");
    add_question(8, "g8");
    add_answer("g7", "first");
    // The foreign answer sits between two matching ones, and "g7x" begins with the wanted guid.
    // The expected list therefore holds only if guids are compared whole and the list order
    // survives the filtering.
    add_answer("g8", "other question");
    add_answer("g7", "second");
    add_answer("g7x", "prefix only");
    add_answer("g7", "third");
    Generic_Hotspot& hs = build_question();
    EXPECT_EQ(texts(hs), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(hs.question_desc_txt->text, "Which harbour?");
    // The title stands in the pop-up's top bar, and only there: the heading
    // is not filled with it again.
    EXPECT_EQ(hs.top_bar_title_over->text, "Pick one");
    EXPECT_EQ(hs.qustion_title_txt->text, "");
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(row(hs, i).is_on());
        // Row i and my_answers[i] must describe the same answer, otherwise the check would grade
        // and report a different answer from the one the user sees.
        EXPECT_EQ(row(hs, i).answer->answer, q(hs).my_answers[static_cast<size_t>(i)]->answer);
        // Hidden until the pop-up has been open for a moment.
        EXPECT_FALSE(row(hs, i).object().parent()->active_self());
    }
    open(hs);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(row(hs, i).object().parent()->active_in_hierarchy());
}

TEST_F(Question, RequiredQuestionJoinsTheGateAndCopiesItsFlags) {
    auto question = add_question(7, "g7");
    // All three flags are set against the add_question() defaults, so a value that was not copied
    // shows up as the default.
    question->required = "1";
    question->show_result = "1";
    question->multiple_answering = "0";
    add_answer("g7", "a");
    Generic_Hotspot& hs = build_question();
    EXPECT_EQ(q(hs).required, "1");
    EXPECT_EQ(q(hs).show_result, "1");
    EXPECT_EQ(q(hs).multiple_answering_alowed, "0");
    EXPECT_EQ(hs.is_required, "1");
    ASSERT_EQ(gate->required_hotspots.size(), 1u);
    // The gate holds the hotspot's own requirement object, not a second one, so marking the
    // hotspot as met is what the gate sees. Until the question is answered the gate stays shut.
    EXPECT_EQ(gate->required_hotspots[0].get(), hs.required.get());
    EXPECT_FALSE(gate->All_Requierements_Met());
}

// ------------------------------------------------------------- selection

TEST_F(Question, OneAnswerAtATimeWithItsCheckMarkTinted) {
    add_question(7, "g7");
    for (const char* t : {"a", "b", "c"}) add_answer("g7", t);
    Generic_Hotspot& hs = build_question();
    int fired = 0;
    // All three rows are listened to, because choosing one row also switches another off, and
    // neither change may raise the event.
    for (int i = 0; i < 3; ++i) row(hs, i).my_toggle->on_value_changed.add_listener([&](bool) { ++fired; });
    const engine::Color checked = row(hs, 0).checked_color;
    // Writes the state of the rows as digits, left to right from row 0: "001" means only the third
    // is on. One comparison thus covers both the chosen row and the ones that must be off.
    auto on = [&] {
        std::string s;
        for (int i = 0; i < 3; ++i) s += row(hs, i).is_on() ? '1' : '0';
        return s;
    };
    row(hs, 0).Change_State();
    EXPECT_EQ(on(), "100");
    EXPECT_EQ(row(hs, 0).check_mark_img->color, checked);
    // Choosing the third row has to clear the first and give its mark and circle back their white
    // tint, not just switch the toggle off.
    row(hs, 2).Change_State();
    EXPECT_EQ(on(), "001");
    EXPECT_EQ(row(hs, 0).check_mark_img->color, engine::Color::white());
    EXPECT_EQ(row(hs, 0).check_circle_img->color, engine::Color::white());
    EXPECT_EQ(row(hs, 2).check_circle_img->color, checked);
    row(hs, 2).Change_State();  // choosing it again keeps it
    EXPECT_EQ(on(), "001");
    EXPECT_EQ(q(hs).current_selected_toggle.get(), &row(hs, 2));
    EXPECT_EQ(fired, 0);  // switched without the change event
}

// ----------------------------------------------------------------- check

struct CheckCase {
    const char* name;
    int score;
    const char* multiple;
    const char* show_result;
    const char* required;
    int transition;
    Hotspot_Transition_Type effect;
    const char* text;
    bool met;
    std::optional<float> load_after;  // seconds after the check
    const char* fader;                // the effect's log entry, or ""
};

// Each case runs the whole way from building to the scene load. The requirement is met by a right
// answer or by a wrong one with no second try. A scene is loaded only if the question is not
// required and the answer names one: 0 and -100 load nothing. The load comes 1.0 s after the check
// with a fade or zoom, and 0.2 s after it without.
TEST_F(Question, CheckOutcomes) {
    const CheckCase cases[] = {
        {"right, fade, scene 5", 1, "1", "0", "0", 5, Hotspot_Transition_Type::FADE_TO_BLACK,
         "Your Answer Is Correct!", true, 1.0f, "close_curtains 0 0.000000"},
        {"right, required: only closes", 1, "1", "0", "1", 5, Hotspot_Transition_Type::FADE_TO_BLACK,
         "Your Answer Is Correct!", true, std::nullopt, ""},
        {"right, zoom", 1, "1", "0", "0", 6, Hotspot_Transition_Type::ZOOM_IN_AND_OUT, "Your Answer Is Correct!",
         true, 1.0f, "zoom_in"},
        {"wrong, plain", 0, "1", "0", "0", 4, Hotspot_Transition_Type::NONE, "Your Answer Is Incorrect!", false, 0.2f,
         ""},
        {"wrong, single try: met", 0, "0", "0", "0", 0, Hotspot_Transition_Type::NONE, "Your Answer Is Incorrect!",
         true, std::nullopt, ""},
        {"wrong, may try again: not met", 2, "1", "0", "0", -100, Hotspot_Transition_Type::NONE,
         "Your Answer Is Incorrect!", false, std::nullopt, ""},
    };
    // Lists, gate and recordings are emptied for each case, since the checks below count entries
    // and would otherwise see those of earlier cases.
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        session->current_story->_questionList->qustion_List.clear();
        session->current_story->_answerList->answer_List.clear();
        scene().hotspots.clear();
        for (Generic_Hotspot* old : built()) old->object().destroy();
        gate->required_hotspots.clear();
        log.clear();
        transitions.clear();
        answer_events.clear();
        step(0.02f);
        auto question = add_question(7, "g7");
        question->multiple_answering = c.multiple;
        question->show_result = c.show_result;
        question->required = c.required;
        add_answer("g7", "chosen", c.score, c.transition);
        // A decoy for row 0. Where the chosen score is 0 or 1 the decoy has the opposite one, and
        // its scene 9 is used by no case, so grading or following the wrong row changes the text
        // or the recorded scene.
        add_answer("g7", "other", 1 - c.score, 9);
        Generic_Hotspot& hs = build_question();
        // The effect is set on the built hotspot and must be in place before the check, which
        // starts it.
        hs.hotspot_transition_type = c.effect;
        open(hs);
        row(hs, 0).Change_State();
        // The fake clock moves only when the test steps it, so this is the exact time of the
        // check, and the delay of a load is its recorded time minus this one.
        const float checked_at = world.time();
        q(hs).Answer_Check_Button_Call();
        EXPECT_EQ(q(hs).answer_grade_label->text, c.text);
        EXPECT_EQ(q(hs).answer_image->texture,
                  c.score == 1 ? q(hs).correct_answer_icon : q(hs).incorrect_answer_icon);
        // Tells green from red without fixing the shades: the green part is the larger one exactly
        // when the answer is correct. A score of 2 must come out red.
        EXPECT_EQ(q(hs).answer_image->color.g > q(hs).answer_image->color.r, c.score == 1);  // green or red
        // The header goes away for a correct answer only; a wrong one leaves it standing.
        EXPECT_EQ(q(hs).title_header->active_self(), c.score != 1);
        EXPECT_EQ(hs.required->requierement_met, c.met);
        EXPECT_TRUE(q(hs).question_already_answered);
        // "True" for right and wrong answers alike: the toggle's state.
        EXPECT_EQ(answer_events, (std::vector<std::string>{"QUESTION_ANSWER ID " + std::to_string(hs.hotspot_id) +
                                                           " ANSWER True"}));
        // No case shows the result, so the check itself closes the hotspot before any time passes.
        // The scene load follows later, from the closed hotspot.
        EXPECT_EQ(hs.hotspot_status, Hotspot_Status::CLOSED);
        // Longer than the largest delay of 1.0 s, so a load that is still missing afterwards will
        // not come.
        step(1.5f);
        if (c.load_after) {
            ASSERT_EQ(transitions.size(), 1u);
            EXPECT_EQ(transitions[0].second, c.transition);
            // The tolerance lets the load fall on the first frame after its due time.
            EXPECT_NEAR(transitions[0].first - checked_at, *c.load_after, 0.015f);
        } else {
            EXPECT_TRUE(transitions.empty());
        }
        // Counts the log entries that begin with either effect's name; rfind(text, 0) looks only
        // at position 0. The total shows that the effect ran once, or not at all where the case
        // has an empty fader.
        int effects = 0;
        for (const std::string& entry : log)
            effects += entry.rfind("zoom_in", 0) == 0 || entry.rfind("close_curtains", 0) == 0;
        EXPECT_EQ(effects, *c.fader ? 1 : 0);
        if (*c.fader) {
            ASSERT_FALSE(log.empty());
            // Compared by its beginning only, so the zoom case passes whatever values follow
            // "zoom_in" in the entry.
            EXPECT_EQ(log.back().rfind(c.fader, 0), 0u) << log.back();
        }
    }
}

// The answer in the list is correct and leads to scene 5, so any grading or loading that took
// place without a choice would show. The hotspot stays open and the question unanswered, and
// kNoScene means that closing the reminder leads nowhere.
TEST_F(Question, NothingChosenShowsTheReminderAndCountsNothing) {
    add_question(7, "g7");
    add_answer("g7", "a", 1, 5);
    Generic_Hotspot& hs = build_question();
    open(hs);
    q(hs).Answer_Check_Button_Call();
    EXPECT_TRUE(q(hs).answer_popup->active_self());
    EXPECT_EQ(q(hs).answer_grade_label->text, "You need to select an answer before answering this question!");
    EXPECT_FALSE(q(hs).question_already_answered);
    EXPECT_TRUE(answer_events.empty());
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::OPEN);
    EXPECT_EQ(q(hs).close_answer_popup->next_scene_id, CloseAnswerPopup::kNoScene);
}

// The check must cope with an empty row list and no question behind it; it takes the same path as
// when nothing has been chosen.
TEST_F(Question, NoMatchingQuestionLeavesNoRowsAndTheReminder) {
    add_question(8, "g8");
    add_answer("g8", "a");
    Generic_Hotspot& hs = build_question("7|x|400");
    EXPECT_TRUE(q(hs).answer_toggles.empty());
    open(hs);
    q(hs).Answer_Check_Button_Call();
    EXPECT_EQ(q(hs).answer_grade_label->text, "You need to select an answer before answering this question!");
}

// With the result shown, its close control closes and loads the answer's
// scene at once, without an effect - unless the question is required.
TEST_F(Question, ResultPopupCloseLoadsTheAnswersSceneAtOnce) {
    // The string is both the case and the flag's value. Only the scene load differs: with "0"
    // closing loads scene 12, with "1" closing just closes.
    for (const char* required : {"0", "1"}) {
        SCOPED_TRACE(required);
        session->current_story->_questionList->qustion_List.clear();
        session->current_story->_answerList->answer_List.clear();
        scene().hotspots.clear();
        for (Generic_Hotspot* old : built()) old->object().destroy();
        transitions.clear();
        log.clear();
        step(0.02f);
        auto question = add_question(7, "g7");
        question->show_result = "1";
        question->required = required;
        add_answer("g7", "a", 1, 12);
        Generic_Hotspot& hs = build_question();
        hs.hotspot_transition_type = Hotspot_Transition_Type::FADE_TO_BLACK;
        open(hs);
        row(hs, 0).Change_State();
        q(hs).Answer_Check_Button_Call();
        EXPECT_TRUE(q(hs).answer_popup->active_self());
        // With the result shown, the check does not close the hotspot; that is left to the
        // result's close control.
        EXPECT_EQ(hs.hotspot_status, Hotspot_Status::OPEN);
        // Outlasts the 1.0 s a fade would take to load, which proves that the check itself
        // scheduled nothing.
        step(1.2f);
        EXPECT_TRUE(transitions.empty());
        // The load must happen inside Close(), with no frame in between, so the recorded time can
        // be compared for exact equality.
        const float closed_at = world.time();
        q(hs).close_answer_popup->Close();
        EXPECT_FALSE(q(hs).answer_popup->active_self());
        EXPECT_EQ(hs.hotspot_status, Hotspot_Status::CLOSED);
        if (std::string(required) == "0") {
            ASSERT_EQ(transitions.size(), 1u);
            EXPECT_EQ(transitions[0], (std::pair<float, int>{closed_at, 12}));
        } else {
            EXPECT_TRUE(transitions.empty());
        }
        // The hotspot is set to fade, yet no curtain entry may appear, neither from the check nor
        // from the close control.
        EXPECT_EQ(count("close_curtains 0 0.000000"), 0);
    }
}

TEST_F(Question, SingleTryAnswersOnceThenShowsTheAlreadyAnsweredPopup) {
    auto question = add_question(7, "g7");
    question->multiple_answering = "0";
    question->show_result = "1";
    add_answer("g7", "a", 0);
    Generic_Hotspot& hs = build_question();
    open(hs);
    row(hs, 0).Change_State();
    q(hs).Answer_Check_Button_Call();
    ASSERT_EQ(answer_events.size(), 1u);
    // The second check must neither grade nor report: the count of events stays at one, and the
    // pop-up appears instead of a result.
    q(hs).Answer_Check_Button_Call();
    EXPECT_TRUE(hs.already_answered_popup->active_self());
    EXPECT_EQ(answer_events.size(), 1u);
    // Opening it again shows the already-answered pop-up, not the question.
    q(hs).close_answer_popup->Close();
    // Hidden by hand, so that finding it active further down can only be the work of the second
    // Open_Popup().
    hs.already_answered_popup->set_active(false);
    step(0.6f);
    hfai(hs).Open_Popup();
    EXPECT_TRUE(hs.already_answered_popup->active_self());
}

// ---------------------------------------------------------------- layout

TEST_F(Question, ThreePlainAnswersMakeTwoRowsTheThirdAloneOnTheLeft) {
    // Three one-line answers need two rows, with columns centred at -110 and 110. With an empty
    // heading the numbers are: height 0 + 20.7 + 50 = 70.7, each row 20.7 + 45 = 65.7, background
    // 2 × 65.7 + 70.7 + 150 = 352.1, first row at -80.7 and second at -146.4.
    add_question(7, "g7", "Choose");
    for (const char* t : {"A", "B", "C"}) add_answer("g7", t);
    // The heading as this viewer's template leaves it (empty: the title is in
    // the top bar), and as a template that gives it a line would.
    struct Case {
        const char* heading;
        float T;
    };
    for (const Case& k : {Case{"", 0.0f}, Case{"A heading", kTitleLine}}) {
        SCOPED_TRACE(k.heading);
        scene().hotspots.clear();
        for (Generic_Hotspot* old : built()) old->object().destroy();
        step(0.02f);
        Generic_Hotspot& hs = build_question();
        // Set between building and opening, because the sizes are worked out from the heading's
        // text as it stands when the pop-up opens.
        hs.qustion_title_txt->text = k.heading;
        open(hs);
        QuestionHotspotControls& c = q(hs);
        const float L = kLabelLine;
        const float T = k.T, D = kDescLine;
        EXPECT_NEAR(c.height, T + D + 50.0f, 1e-3f);
        // The rows' own y0 below lies 30 further down than this value: 50.7 becomes -80.7 without
        // a heading, and 78.3 becomes -108.3 with one.
        EXPECT_NEAR(c.y_pos_where_content_starts, T + 30.0f + D, 1e-3f);
        ASSERT_EQ(c.row_height.size(), 2u);
        EXPECT_NEAR(c.row_height[0], L + 45.0f, 1e-3f);
        EXPECT_NEAR(c.row_height[1], L + 45.0f, 1e-3f);
        EXPECT_NEAR(c.image_rect->rect_height(), 2 * (L + 45.0f) + c.height + 150.0f, 1e-3f);
        // The width is the third field of "7|x|400", independent of the texts.
        EXPECT_NEAR(c.image_rect->rect_width(), 400.0f, 1e-3f);
        const float y0 = -(T + 30.0f + D + 30.0f);
        // Positions run downwards as negative y. The third answer opens the second row, so it
        // returns to the left column, one row height lower.
        const engine::Vec2 expected[] = {{-110.0f, y0}, {110.0f, y0}, {-110.0f, y0 - (L + 45.0f)}};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const engine::Vec2 at = row(hs, i).my_rect->anchored_position();
            EXPECT_NEAR(at.x, expected[i].x, 1e-3f);
            EXPECT_NEAR(at.y, expected[i].y, 1e-3f);
        }
        // The description hangs 5 below the heading, so it moves down by the heading's 27.6 when
        // there is one.
        EXPECT_NEAR(hs.question_desc_txt->object().get_component<engine::RectTransform>()->anchored_position().y,
                    -(T + 5.0f), 1e-3f);
    }
}

// Every row after the first pictured answer counts as a pictured row; a row
// moves down by the height of the row it starts (here the taller second row).
TEST_F(Question, PictureMarkStaysAndRowsMoveByTheRowAboutToStart) {
    // The picture must exist on disk and in the media list before the hotspot is built, or the
    // first row would lose its picture.
    write_png("p.png", 4, 3);
    add_media(31, "https://cdn.example/story/media/p.png");
    add_question(7, "g7");
    // Only the first answer has a picture. The second row has none, yet is sized with 140 instead
    // of 45, because the mark set by the first answer is not taken back.
    add_answer("g7", "A", 0, 0, "31");
    add_answer("g7", "B");
    add_answer("g7", "C");
    add_answer("g7", std::string(40, 'd'));  // three lines at 18 glyphs a line
    Generic_Hotspot& hs = build_question();
    open(hs);
    QuestionHotspotControls& c = q(hs);
    const float L = kLabelLine;
    ASSERT_EQ(c.row_height.size(), 2u);
    EXPECT_NEAR(c.row_height[0], L + 140.0f, 1e-3f);
    // The tallest label decides for both columns: 3 × 20.7 + 140 = 202.1, though the row's left
    // answer has a single line. The first row is 20.7 + 140 = 160.7.
    EXPECT_NEAR(c.row_height[1], 3 * L + 140.0f, 1e-3f);
    const float y0 = row(hs, 0).my_rect->anchored_position().y;
    // The step down is 202.1, the second row's own height, and not the 160.7 of the row above it.
    EXPECT_NEAR(row(hs, 2).my_rect->anchored_position().y, y0 - c.row_height[1], 1e-3f);
    EXPECT_NEAR(row(hs, 3).my_rect->anchored_position().x, 110.0f, 1e-3f);
    // The picture hangs under its own label; the unpictured ones are hidden.
    EXPECT_NEAR(row(hs, 0).image->object().get_component<engine::RectTransform>()->anchored_position().y, -L, 1e-3f);
    EXPECT_TRUE(row(hs, 0).image->object().active_self());
    EXPECT_FALSE(row(hs, 1).image->object().active_self());
}

// --------------------------------------------------------------- pictures

TEST_F(Question, PicturesLoadOneRowEveryTenthOfASecondAndBadOnesAreLeftOut) {
    // The six answers cover a good picture, a missing file, a file that does not decode, an
    // address without a slash, one ending in ".." and an id with no media entry. Row 0 is loaded
    // while building; rows 1 to 5 follow at 0.1 s to 0.5 s.
    write_png("a.png", 4, 3);
    write_file("broken.jpg", "not a picture");
    write_png("c.png", 2, 2);
    write_png("d.png", 2, 2);
    add_media(1, "https://cdn.example/m/a.png");
    add_media(2, "https://cdn.example/m/gone.png");
    add_media(3, "https://cdn.example/m/broken.jpg");
    add_media(4, "c.png");  // no "/": the whole address is the name
    add_media(5, "https://cdn.example/m/..");
    add_question(7, "g7");
    const char* images[] = {"1", "2", "3", "4", "5", "99"};
    for (const char* image : images) add_answer("g7", std::string("answer ") + image, 0, 0, image);
    Generic_Hotspot& hs = build_question();
    const std::string dir = media_folder() + "/";
    // Paths are worked out for all rows while building, before the files are looked at, so a row
    // has a path even if its picture turns out to be unusable later.
    EXPECT_EQ(row(hs, 0).image_path, dir + "a.png");
    EXPECT_EQ(row(hs, 3).image_path, dir + "c.png");
    EXPECT_EQ(row(hs, 4).image_path, "");  // ".." never leaves the folder
    EXPECT_EQ(row(hs, 5).image_path, "");  // no such media
    ASSERT_TRUE(row(hs, 0).image->texture);
    EXPECT_EQ(row(hs, 0).image->texture->width, 4);
    // The file is good, but its turn has not come. Loading one row at a time spreads the decoding
    // over several frames.
    EXPECT_FALSE(row(hs, 3).image->texture);
    step(0.25f);  // rows 1 and 2 looked at; row 3 is due at 0.3 s
    EXPECT_FALSE(row(hs, 3).image->texture);
    // A failed load clears the path and hides the image object, so the row goes on as a plain text
    // answer.
    EXPECT_EQ(row(hs, 1).image_path, "");  // missing
    EXPECT_EQ(row(hs, 2).image_path, "");  // does not decode
    EXPECT_FALSE(row(hs, 1).image->object().active_self());
    EXPECT_FALSE(row(hs, 2).image->object().active_self());
    // The clock now stands at 0.32 s, just past the 0.3 s at which row 3 is due.
    step(0.07f);
    ASSERT_TRUE(row(hs, 3).image->texture);
    EXPECT_EQ(row(hs, 3).answer_thumb->answer_text->text, "answer 4");
    step(0.5f);
    // The counter passes failed and pathless rows too. Once it reaches the number of rows the
    // repeating call ends; if it stuck at a bad picture, the later rows would stay without theirs.
    EXPECT_EQ(q(hs).toggle_img_cnt, 6);
    EXPECT_FALSE(q(hs).is_invoking("Start_Imgs_Downloading"));
}

TEST_F(Question, GifRowsStartOneAfterAnotherAndAHiddenRowStopsItsGif) {
    // The loader stands in the world before the rows with GIFs are built and started.
    world.create_object("Loader").add_component<ZarnGifLoader>();
    write_gif("one", 2);
    write_gif("two", 2);
    add_media(1, "https://cdn.example/m/one.gif");
    add_media(3, "https://cdn.example/m/two.gif");
    add_question(7, "g7");
    // A plain row comes first, so the start has to skip it: the first GIF is in row 1, not row 0.
    add_answer("g7", "plain");
    add_answer("g7", "first gif", 0, 0, "1");
    add_answer("g7", "second gif", 0, 0, "3");
    Generic_Hotspot& hs = build_question();
    AnswerThumb& first = *row(hs, 1).answer_thumb;
    AnswerThumb& second = *row(hs, 2).answer_thumb;
    // Marked as loading from the set-up on.
    EXPECT_TRUE(first.loading_label->active_self());
    EXPECT_TRUE(second.loading_label->active_self());
    hfai(hs).Open_Popup();
    const float opened = world.time();
    // The flag is raised in the opening call itself, before any time has passed, and it is what
    // marks the row as already on its way.
    EXPECT_TRUE(first.gif_starting);
    // Opening again within the first row's start does not start it twice
    // nor start the second row early.
    step(0.1f);
    q(hs).Async_Gif_Load();
    EXPECT_FALSE(second.gif_starting);
    EXPECT_EQ(first.gif_path, media_folder() + "/one.gif");
    std::optional<float> first_at, second_at;
    // Steps of 0.01 s keep the measured times close to the real ones, and the 120 rounds end the
    // loop after 1.2 s if a GIF never starts. Each time is taken only once, in the first frame
    // that shows the row as started.
    for (int i = 0; i < 120 && !second_at; ++i) {
        step(0.01f);
        if (!first_at && first.gif_initiated) first_at = world.time();
        if (!second_at && second.gif_initiated) second_at = world.time();
    }
    ASSERT_TRUE(first_at && second_at);
    // Measured from the opening, the first GIF starts at about 0.2 s and the second at about 0.6
    // s. The extra Async_Gif_Load() at 0.1 s must not have shifted either.
    EXPECT_NEAR(*first_at - opened, 0.2f, 0.015f);
    EXPECT_NEAR(*second_at - *first_at, 0.4f, 0.025f);  // two chained delays, each up to a frame late
    step(1.0f);
    // Taken only after the row has reported its GIF as started, since the pointer is followed here
    // without a check.
    ZarnGif& player = *first.gif;
    EXPECT_TRUE(player.startable);
    EXPECT_FALSE(first.loading_label->active_self());
    // Hiding the row stops its GIF; showing it plays it again.
    first.object().parent()->set_active(false);
    EXPECT_FALSE(player.startable);
    first.object().parent()->set_active(true);
    // Playing resumes by itself after the row is shown again, but not necessarily in the same
    // call, so a little time passes before the check.
    step(0.1f);
    EXPECT_TRUE(player.startable);
}

TEST_F(Question, PicturePathRules) {
    struct Case {
        const char* url;
        const char* name;  // "" for none
    } cases[] = {
        {"https://h/s/media/pic.png", "pic.png"}, {"pic.png", "pic.png"}, {"https://h/s/", ""},
        {"https://h/s/..", ""},                   {"https://h/s/a\\b.png", ""},
    };
    // One list is reused and holds a single entry per case, so the id 12 can only lead to that
    // case's address.
    mediaList list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        list.media_List.clear();
        auto m = std::make_shared<media>();
        m->id = 12;
        m->downloadURL = c.url;
        list.media_List.push_back(m);
        // The name is what follows the last "/", or the whole address if there is none, and it is
        // placed in media/Media under the story's folder. An empty name, ".." or a name with a
        // backslash gives no path, so the result stays inside that folder.
        const std::string path = question::answer_image_path("/story", &list, "12");
        EXPECT_EQ(path, *c.name ? std::string("/story/media/Media/") + c.name : "");
        // "012" is the same number as 12 but different text; ids are matched as text, so it finds
        // nothing.
        EXPECT_EQ(question::answer_image_path("/story", &list, "012"), "");  // the id as written in decimal
    }
    // Three spellings of the ending are accepted, not any mix of cases: "a.gIf" is refused.
    // "giffy.png" shows that the ending counts, not the letters anywhere in the name.
    for (const char* gif : {"a.gif", "a.GIF", "a.Gif"}) EXPECT_TRUE(question::is_gif_path(gif));
    EXPECT_FALSE(question::is_gif_path("a.gIf"));
    EXPECT_FALSE(question::is_gif_path("giffy.png"));
}

// ------------------------------------------------------------ pointer path

// The camera at the origin looks at the hotspot 3 units ahead; the screen
// point whose ray hits `target` first is found by casting over the screen.
std::optional<engine::Vec2> screen_point_on(engine::World& world, engine::Camera& camera, const engine::Object& target) {
    // Tries points 4 pixels apart, starting 2 pixels in, so a target narrower than that could be
    // missed.
    const engine::Vec2 size = world.screen_size();
    for (float y = 2.0f; y < size.y; y += 4.0f)
        for (float x = 2.0f; x < size.x; x += 4.0f) {
            auto hit = world.physics().ray_cast(camera.screen_point_to_ray({x, y}, size));
            // Only the first thing hit counts, so a target covered by another object yields no
            // point. The point returned is the first one found, near an edge of the target and not
            // at its centre.
            if (hit && hit->object == &target) return engine::Vec2{x, y};
        }
    return std::nullopt;
}

TEST_F(Question, MouseClicksReachRowsCheckButtonAndCloseControl) {
    auto question = add_question(7, "g7");
    question->show_result = "1";
    add_answer("g7", "left", 0, 0);
    add_answer("g7", "right", 1, 8);
    Generic_Hotspot& hs = build_question();
    engine::Object& cam = world.create_object("Main Camera");
    // The tag marks this as the main camera. It stays at the origin unrotated, facing the hotspot
    // built at z = 3.
    cam.set_tag("MainCamera");
    engine::Camera& camera = cam.add_component<engine::Camera>();
    world.mouse_pointer().enabled = true;
    open(hs);
    // Moves first and lets a frame pass, so the pointer is over the target before the button goes
    // down; the click is then handled in the second frame. The assertion leaves only this lambda,
    // so after a failed search the test goes on without the click.
    auto click = [&](const engine::Object& target) {
        std::optional<engine::Vec2> at = screen_point_on(world, camera, target);
        ASSERT_TRUE(at) << "nothing of " << target.name() << " is on the screen";
        world.input().move_mouse_to(*at);
        world.run_frame(0.01f);
        world.input().click_mouse(*at);
        world.run_frame(0.01f);
    };
    click(row(hs, 1).object());
    EXPECT_TRUE(row(hs, 1).is_on());
    click(row(hs, 0).object());
    EXPECT_TRUE(row(hs, 0).is_on());
    EXPECT_FALSE(row(hs, 1).is_on());
    // Goes back to the right-hand answer, the one with score 1 and scene 8, which the rest of the
    // test expects.
    click(row(hs, 1).object());

    engine::Object* check = hs.question_panel_bg->object().find_child("Check_Button");
    ASSERT_NE(check, nullptr);
    click(*check);
    EXPECT_TRUE(q(hs).answer_popup->active_self());
    EXPECT_EQ(q(hs).answer_grade_label->text, "Your Answer Is Correct!");
    EXPECT_EQ(answer_events.size(), 1u);
    // The mouse resting on the button arms no gaze fill: no second check.
    EXPECT_TRUE(reticle->callback_delegate.empty());
    // More time than the gaze test needs to select a row, so a fill started by the resting mouse
    // would have ended in a second event.
    step(2.0f);
    EXPECT_EQ(answer_events.size(), 1u);

    click(q(hs).close_answer_popup->object());
    EXPECT_FALSE(q(hs).answer_popup->active_self());
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::CLOSED);
    // The close control does both: it closes the hotspot and loads scene 8 during the click, with
    // no further waiting.
    ASSERT_EQ(transitions.size(), 1u);
    EXPECT_EQ(transitions[0].second, 8);
}

// The controller's click arrives as "OculusAction" on what its ray hits:
// a row, the check button, the result's close control.
TEST_F(Question, ControllerClicksReachRowsCheckButtonAndCloseControl) {
    auto question = add_question(7, "g7");
    question->show_result = "1";
    add_answer("g7", "left", 0, 0);
    add_answer("g7", "right", 1, 8);
    Generic_Hotspot& hs = build_question();
    open(hs);
    // The controller's targets are recognised by this tag. The check button is looked up by name
    // and may be null, hence the test before it is used.
    for (engine::Object* target : {&row(hs, 1).object(), hs.question_panel_bg->object().find_child("Check_Button"),
                                   &q(hs).close_answer_popup->object()}) {
        ASSERT_NE(target, nullptr);
        EXPECT_TRUE(target->compare_tag("Oculus_Controller")) << target->name();
    }
    // The messages go straight to the objects, so no camera or ray is needed; the tags checked
    // above cover how the objects are found.
    row(hs, 1).object().send_message("OculusAction");
    EXPECT_TRUE(row(hs, 1).is_on());
    hs.question_panel_bg->object().find_child("Check_Button")->send_message("OculusAction");
    EXPECT_EQ(answer_events.size(), 1u);
    EXPECT_TRUE(q(hs).answer_popup->active_self());
    q(hs).close_answer_popup->object().send_message("OculusAction");
    EXPECT_FALSE(q(hs).answer_popup->active_self());
    ASSERT_EQ(transitions.size(), 1u);
    EXPECT_EQ(transitions[0].second, 8);
}

// Answered once with no second try: opening again shows the already-answered
// pop-up, and its close control takes the click.
TEST_F(Question, AlreadyAnsweredPopupClosesByMouse) {
    auto question = add_question(7, "g7");
    question->multiple_answering = "0";
    // The answer is correct and the result is not shown, so the check closes the hotspot without a
    // result pop-up in between.
    add_answer("g7", "a", 1);
    Generic_Hotspot& hs = build_question();
    engine::Object& cam = world.create_object("Main Camera");
    cam.set_tag("MainCamera");
    engine::Camera& camera = cam.add_component<engine::Camera>();
    open(hs);
    row(hs, 0).Change_State();
    q(hs).Answer_Check_Button_Call();
    step(0.6f);
    ASSERT_EQ(hs.hotspot_status, Hotspot_Status::CLOSED);
    hfai(hs).Open_Popup();
    step(0.1f);
    ASSERT_TRUE(hs.already_answered_popup->active_self());
    engine::Object* close = hs.already_answered_popup->find_child("Already_Answered_Close");
    ASSERT_NE(close, nullptr);
    // The search succeeds only if nothing lies in front of the close control as seen from the
    // camera.
    std::optional<engine::Vec2> at = screen_point_on(world, camera, *close);
    ASSERT_TRUE(at);
    world.input().move_mouse_to(*at);
    world.run_frame(0.01f);
    world.input().click_mouse(*at);
    world.run_frame(0.01f);
    EXPECT_FALSE(hs.already_answered_popup->active_self());
    // Closing this pop-up must also take back the hotspot's open state, not just hide the panel.
    EXPECT_FALSE(hs.hotspot_open);
}

// The gaze pointer resting on a row fills the reticle, which selects it.
TEST_F(Question, GazePointerOnARowSelectsIt) {
    add_question(7, "g7");
    add_answer("g7", "a");
    add_answer("g7", "b");
    Generic_Hotspot& hs = build_question();
    engine::Object& cam = world.create_object("Main Camera");
    cam.set_tag("MainCamera");
    engine::Camera& camera = cam.add_component<engine::Camera>();
    open(hs);
    std::optional<engine::Vec2> at = screen_point_on(world, camera, row(hs, 1).object());
    ASSERT_TRUE(at);
    // The point is found with the camera looking straight ahead; then the camera is turned along
    // that point's ray, so the middle of the view, where the gaze goes, lands on the row.
    cam.transform().set_rotation(engine::Quat::look_rotation(camera.screen_point_to_ray(*at).direction));
    // With the mouse pointer off, the selection can only come from the gaze.
    world.mouse_pointer().enabled = false;
    world.gaze_pointer().enabled = true;
    world.run_frame(0.01f);
    // Confirms the hover before the long wait, so a missed aim is told apart from a fill that does
    // not select.
    ASSERT_EQ(world.gaze_pointer().hovered(), &row(hs, 1).object());
    step(1.5f);
    EXPECT_TRUE(row(hs, 1).is_on());
    EXPECT_FALSE(row(hs, 0).is_on());
}

// Looking away from a row clears its pending selection; the check button
// arms only in gaze mode, the rows regardless of it.
TEST_F(Question, RowsArmAlwaysAndTheCheckButtonOnlyInGazeMode) {
    add_question(7, "g7");
    add_answer("g7", "a");
    Generic_Hotspot& hs = build_question();
    open(hs);
    // Calls the hover handlers directly, without a pointer. A delegate that is not empty means
    // that a selection is waiting for the reticle to fill.
    row(hs, 0).On_Hovering();
    EXPECT_FALSE(reticle->callback_delegate.empty());
    row(hs, 0).Off_Hovering();
    EXPECT_TRUE(reticle->callback_delegate.empty());
    // Waits as long as the gaze test does for a full selection, to show that the cleared one does
    // not come through late.
    step(1.5f);
    EXPECT_FALSE(row(hs, 0).is_on());
    // Created only now, with gaze switched off, so the earlier half ran without it. The delegate
    // is empty at this point, so anything the check button armed would be seen.
    engine::Object& check = world.create_object("Oculus_Check");
    check.add_component<Oculus_Check>().use_gaze = false;
    q(hs).On_Hovering_Answer_Action();
    EXPECT_TRUE(reticle->callback_delegate.empty());
    row(hs, 0).On_Hovering();
    EXPECT_FALSE(reticle->callback_delegate.empty());
}

}  // namespace
}  // namespace hotspot_test

namespace hotspot_test {
namespace {

// An open question drawn off-screen on an overlay canvas: the background,
// the title, two columns of answers (the first with its picture the right
// way up) and the check button; kept as a PNG under
// $VIEWER_TEST_SCREENSHOTS when set.
TEST_F(Question, OpenQuestionRendersTextsColumnsPictureAndCheckButton) {
    // Red above, blue below (rows count from the bottom), so a picture
    // drawn upside down shows.
    platform::Texture t = platform::Texture::create(32, 20, platform::PixelFormat::Rgba8).value();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 32; ++x)
            t.set_pixel(x, y, y >= 10 ? platform::Color32{220, 30, 30, 255} : platform::Color32{30, 30, 220, 255});
    auto png = platform::encode_png(t).value();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before build() looks for it.
    std::ofstream(media_folder() + "/flag.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    add_media(4, "https://cdn.example/m/flag.png");
    add_question(7, "g7", "Pick the flag of the harbour town.");
    add_answer("g7", "This flag", 1, 0, "4");
    add_answer("g7", "The green one");
    add_answer("g7", "None of them");
    add_answer("g7", "All of them");
    auto r = add_kind("13", "Which flag flies here?");
    // 500 wide and centred on an 800-pixel screen, the panel reaches from x = 150 to x = 650; the
    // probes below rely on this.
    r->popup_text = "7|x|500";
    build();
    Generic_Hotspot& hs = get("Which flag flies here?");
    // Light texts on a dark background, so that text pixels can be told from the panel by
    // brightness alone.
    hs.qustion_title_txt->color = engine::Color::white();
    hs.question_desc_txt->color = {0.85f, 0.85f, 0.85f, 1.0f};
    for (const auto& handle : q(hs).answer_toggles) handle->answer_thumb->answer_text->color = engine::Color::white();
    q(hs).bg->color = {0.15f, 0.15f, 0.18f, 1.0f};
    open(hs);
    // Row 1 has score 0, so this is also the wrong answer that is checked in the second half.
    row(hs, 1).Change_State();

    engine::Object& canvas = world.create_object("Canvas");
    canvas.add_component<engine::Canvas>().render_mode = engine::CanvasRenderMode::ScreenSpaceOverlay;
    canvas.add_component<engine::RectTransform>();
    engine::Object& panel = hs.question_popup_panel->object();
    // The panel is moved from the scene to the overlay canvas and its scale set to 1, which makes
    // one layout unit one pixel; the probes use layout numbers as pixel distances.
    panel.set_parent(&canvas, false);
    panel.transform().set_local_scale({1, 1, 1});

    // The builder works on the text engine and that on the fonts, so they are declared in this
    // order and are destroyed in reverse.
    render::FontRegistry fonts;
    render::TextEngine text{fonts};
    render::UiBuilder builder{text};
    const engine::Vec2 screen{800, 800};
    render::UiDrawList list = builder.build_canvas(*canvas.get_component<engine::Canvas>(), screen);
    // Starts black, so a place where nothing is drawn reads as 0; the probe below the panel
    // depends on it.
    render_test::RasterImage image(800, 800, {0, 0, 0, 1});
    render_test::rasterize(list, image);
    if (const char* dir = std::getenv("VIEWER_TEST_SCREENSHOTS"))
        render_test::write_png(image, std::string(dir) + "/question_open.png");

    // Probed by distance from the top edge (the raster counts rows from the
    // bottom); the panel's centre is the screen's, its background hangs from
    // 200 above it.
    const int top = 400 - 200;
    // Turns a distance from the top into a raster row: 0 becomes 799, the highest row, and 205
    // becomes 594.
    auto pixel = [&](int x, int y_from_top) { return image.at(x, 799 - y_from_top); };
    const QuestionHotspotControls& c = q(hs);
    // Allows 0.03 on each channel, a little under 8 steps of 255, for rounding in the raster;
    // alpha is not compared.
    auto near_color = [](engine::Color got, engine::Color want) {
        return std::abs(got.r - want.r) < 0.03f && std::abs(got.g - want.g) < 0.03f &&
               std::abs(got.b - want.b) < 0.03f;
    };
    const engine::Color panel_bg{0.15f, 0.15f, 0.18f, 1.0f};
    EXPECT_TRUE(near_color(pixel(400 - 240, top + 5), panel_bg));
    // Two pixels inside the computed bottom edge is still background, four pixels beyond it is
    // black, so the drawn height agrees with the layout's.
    EXPECT_TRUE(near_color(pixel(400, top + static_cast<int>(c.image_rect->rect_height()) - 2), panel_bg));
    EXPECT_LT(pixel(400, top + static_cast<int>(c.image_rect->rect_height()) + 4).r, 0.02f);
    // The first line under the top edge is the question's text (the heading
    // is empty: the title stands in the top bar), drawn in its light colour.
    int bright = 0;
    // Counts red values above 0.8 in a strip 22 pixels high. The text's 0.85 passes and the
    // background's 0.15 does not, so a small count is enough to prove that glyphs were drawn.
    for (int x = 150; x < 650; ++x)
        for (int y = top + 12; y < top + 34; ++y) bright += pixel(x, y).r > 0.8f;
    EXPECT_GT(bright, 20);
    // The first answer's picture, hanging under its label in the left
    // column: red above, blue below.
    const AnswerToggle& first = row(hs, 0);
    // Turns the row's negative y into a distance from the top: with a one-line description it is
    // 200 + 10 + 80.7 = 290.7.
    const float row_top = static_cast<float>(top) + 10.0f - first.my_rect->anchored_position().y;
    const float L = kLabelLine;
    // Works out at x = 300, close to the left column's centre at 290.
    const int pic_x = 400 - 110 - 100 + 30 + 80;
    // The picture begins one label line under the row's top, so the probes lie 20 and 80 pixels
    // into it, at about 331 and 391 from the top: one in the red half, one in the blue.
    const engine::Color upper = pixel(pic_x, static_cast<int>(row_top + L + 20));
    const engine::Color lower = pixel(pic_x, static_cast<int>(row_top + L + 80));
    EXPECT_GT(upper.r, 0.8f);
    EXPECT_LT(upper.b, 0.2f);
    EXPECT_GT(lower.b, 0.8f);
    EXPECT_LT(lower.r, 0.2f);
    // The chosen answer's check mark in the right column, the other's white.
    const int mark_y = static_cast<int>(row_top + 14);
    // Both marks sit 12 pixels in from the left edge of their column, at x = 422 and x = 202, and
    // at the same height because the two answers share a row.
    EXPECT_TRUE(near_color(pixel(400 + 110 - 100 + 12, mark_y), row(hs, 1).checked_color));
    EXPECT_TRUE(near_color(pixel(400 - 110 - 100 + 12, mark_y), engine::Color::white()));
    // The check button near the bottom edge.
    const int bottom = top + static_cast<int>(c.image_rect->rect_height());
    // The probe at x = 330 lies left of the button's centre, where its plain fill shows instead of
    // its label.
    EXPECT_TRUE(near_color(pixel(400 - 70, bottom - 32), {0.16f, 0.55f, 0.95f, 1.0f}));

    // Checking a wrong answer shows the result in front of the rows: its red
    // cross and the text; the header stays.
    q(hs).show_result = "1";
    // The controls' own copy of the flag was switched on just above, since the question's data is
    // no longer read after the set-up. Without it the check would close the hotspot and there
    // would be no result to draw.
    q(hs).Answer_Check_Button_Call();
    ASSERT_TRUE(q(hs).answer_popup->active_self());
    // The draw list is a picture of the panel at the time it was built, so the result needs a new
    // one, and a new black image to draw it on.
    render::UiDrawList result = builder.build_canvas(*canvas.get_component<engine::Canvas>(), screen);
    render_test::RasterImage shown(800, 800, {0, 0, 0, 1});
    render_test::rasterize(result, shown);
    if (const char* dir = std::getenv("VIEWER_TEST_SCREENSHOTS"))
        render_test::write_png(shown, std::string(dir) + "/question_result.png");
    // The result pop-up is centred on the panel's height, with its icon just above the middle.
    const int middle = top + static_cast<int>(c.image_rect->rect_height() / 2.0f);
    int red = 0;
    for (int y = middle - 72; y < middle - 8; ++y)
        for (int x = 368; x < 432; ++x) {
            const engine::Color px = shown.at(x, 799 - y);
            // Counts clearly red pixels in a square of 64 by 64. A cross covers only part of it,
            // so more than 200 of 4096 is enough.
            red += px.r > 0.7f && px.g < 0.3f;
        }
    EXPECT_GT(red, 200);
    // Beside the icon and text the pop-up's own background must show. It differs from the panel's
    // by 0.04 in blue, more than the tolerance, so the panel showing through would fail.
    EXPECT_TRUE(near_color(shown.at(400 - 180, 799 - middle), {0.12f, 0.12f, 0.14f, 1.0f}));
}

}  // namespace
}  // namespace hotspot_test
